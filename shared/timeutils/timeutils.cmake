# Calendar arithmetic shared by the time module and the FAT volume's file times (target
# lodestone_timeutils).
add_library(lodestone_timeutils STATIC ${CMAKE_CURRENT_LIST_DIR}/timeutils.cpp)
