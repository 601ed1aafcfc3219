# The os module: bindings, the file functions over the virtual file system and the board's
# part (target lodestone_mod_os; link it with ketch_link_modules).
add_library(lodestone_mod_os STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/os/__init__.cpp
  ${CMAKE_SOURCE_DIR}/ports/zephyr/common-hal/os/__init__.cpp)
add_dependencies(lodestone_mod_os ketch_qstr_generated)
# Listing runs background work: programs link lodestone_background (an object library).
target_link_libraries(lodestone_mod_os PUBLIC ketch_vfs lodestone_rtos)
