# The microcontroller module (target lodestone_mod_microcontroller, a board module): the
# processor, reset and the interrupt mask; the port provides their operations. Pins and their
# table are a library of their own (lodestone_mcu_pin), which the port's pins need.
add_library(lodestone_mcu_pin STATIC ${CMAKE_CURRENT_LIST_DIR}/Pin.cpp)
add_dependencies(lodestone_mcu_pin ketch_qstr_generated)
target_link_libraries(lodestone_mcu_pin PUBLIC lodestone_pins_port ketch_core)

add_library(lodestone_mod_microcontroller STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Processor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResetReason.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunMode.cpp)
add_dependencies(lodestone_mod_microcontroller ketch_qstr_generated)
target_link_libraries(lodestone_mod_microcontroller PUBLIC lodestone_mcu_pin lodestone_pins_port ketch_core)
lodestone_add_board_module_library(lodestone_mod_microcontroller)
