# The digitalio module (target lodestone_mod_digitalio, a board module); its pin operations
# are the port's (lodestone_pins_port).
add_library(lodestone_mod_digitalio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DigitalInOut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Direction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DriveMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pull.cpp)
add_dependencies(lodestone_mod_digitalio ketch_qstr_generated)
target_link_libraries(lodestone_mod_digitalio PUBLIC lodestone_pins_port lodestone_bindings_util ketch_core)
lodestone_add_board_module_library(lodestone_mod_digitalio)
