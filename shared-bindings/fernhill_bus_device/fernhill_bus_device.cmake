# The fernhill_bus_device package (target lodestone_mod_fernhill_bus_device, a board module):
# bindings here, the portable implementation in shared-module, over any object with the bus
# methods.
add_library(lodestone_mod_fernhill_bus_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/I2CDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SPIDevice.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/fernhill_bus_device/bus_call.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/fernhill_bus_device/I2CDevice.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/fernhill_bus_device/SPIDevice.cpp)
add_dependencies(lodestone_mod_fernhill_bus_device ketch_qstr_generated)
target_link_libraries(lodestone_mod_fernhill_bus_device PUBLIC lodestone_pins_port ketch_core)
lodestone_add_board_module_library(lodestone_mod_fernhill_bus_device)
