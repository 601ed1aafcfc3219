# The supervisor module (target lodestone_mod_supervisor, a board module).
add_library(lodestone_mod_supervisor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunReason.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusBar.cpp)
add_dependencies(lodestone_mod_supervisor ketch_qstr_generated)
target_link_libraries(lodestone_mod_supervisor PUBLIC lodestone_settings ketch_vfs ketch_vm ketch_core)
lodestone_add_board_module_library(lodestone_mod_supervisor)
