# The storage module: bindings and the mount, remount and erase work (target
# lodestone_mod_storage, a board module).
add_library(lodestone_mod_storage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/storage/__init__.cpp)
add_dependencies(lodestone_mod_storage ketch_qstr_generated)
# It calls the os module's file functions (programs get both as board modules) and the drive's
# functions: programs link lodestone_filesystem (an object library) themselves.
target_link_libraries(lodestone_mod_storage PUBLIC ketch_vfs)
lodestone_add_board_module_library(lodestone_mod_storage)
