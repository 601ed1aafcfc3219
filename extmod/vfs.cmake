# The virtual file system: mount table and path lookup, the FAT volume type with its file
# objects (target ketch_vfs); the block-device protocol with the disk functions the FAT library
# calls (target ketch_vfs_blockdev; it and the FAT library call each other, so they are linked
# as one group: link ketch_vfs rather than either of them); and the
# source-file reader the lexer uses (object library ketch_vfs_reader: it replaces the
# host-file reader, so it must be in the program as an object, not fetched from an archive).
add_library(ketch_vfs_blockdev STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vfs_blockdev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_fat_diskio.cpp)
add_dependencies(ketch_vfs_blockdev ketch_qstr_generated)
target_link_libraries(ketch_vfs_blockdev PUBLIC ketch_containers lodestone_rtos ketch_vm ketch_core)

add_library(ketch_vfs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_fat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_fat_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_file.cpp)
add_dependencies(ketch_vfs ketch_qstr_generated)
target_link_libraries(ketch_vfs PUBLIC ketch_stream_methods ketch_containers lodestone_timeutils "$<LINK_GROUP:RESCAN,lodestone_fat,ketch_vfs_blockdev>"
  lodestone_rtos ketch_vm ketch_core)

add_library(ketch_vfs_reader OBJECT ${CMAKE_CURRENT_LIST_DIR}/vfs_reader.cpp)
add_dependencies(ketch_vfs_reader ketch_qstr_generated)
target_link_libraries(ketch_vfs_reader PUBLIC ketch_vfs)
