# The os module: bindings, the file functions over the virtual file system, the settings
# lookup and the board's part (target lodestone_mod_os, a board module).
add_library(lodestone_mod_os STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/os/__init__.cpp
  ${CMAKE_SOURCE_DIR}/ports/zephyr/common-hal/os/__init__.cpp)
add_dependencies(lodestone_mod_os ketch_qstr_generated)
# Listing runs background work: programs link lodestone_background (an object library), and
# the drive (lodestone_filesystem) that the settings are read from.
target_link_libraries(lodestone_mod_os PUBLIC lodestone_settings ketch_vfs lodestone_rtos)
lodestone_add_board_module_library(lodestone_mod_os)
