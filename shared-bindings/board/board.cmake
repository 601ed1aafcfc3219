# The board module (target lodestone_mod_board, a board module) over the port's table.
add_library(lodestone_mod_board STATIC ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp)
add_dependencies(lodestone_mod_board ketch_qstr_generated)
target_link_libraries(lodestone_mod_board PUBLIC lodestone_pins_port ketch_core)
lodestone_add_board_module_library(lodestone_mod_board)
