# Our FAT12/16/32 library with long file names. It needs nothing from the interpreter; its
# user provides the disk functions of lib/fat/fat_disk.h.
add_library(lodestone_fat STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fat_volume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fat_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fat_dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fat_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fat_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fat_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fat_mkfs.cpp)
target_compile_options(lodestone_fat PRIVATE -Wshadow)
