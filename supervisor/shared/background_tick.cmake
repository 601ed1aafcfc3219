# Background callbacks, the supervisor tick, the millisecond clocks and the interruptible delay
# (object library lodestone_background; link it with lodestone_port).
add_library(lodestone_background OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/background_callback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tick_work.cpp)
add_dependencies(lodestone_background ketch_qstr_generated)
