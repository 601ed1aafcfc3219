# The board's drive: set-up with the default files, writability rules, the delayed flush and
# the drive's block device over the flash layer (object library lodestone_filesystem: the
# tick's work finds the flush through weak references).
add_library(lodestone_filesystem OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/filesystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash.cpp)
add_dependencies(lodestone_filesystem ketch_qstr_generated)
target_link_libraries(lodestone_filesystem PUBLIC ketch_vfs lodestone_internal_flash)
