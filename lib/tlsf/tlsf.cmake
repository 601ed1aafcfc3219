# Our two-level segregated fit allocator, used by the port heap.
add_library(lodestone_tlsf STATIC ${CMAKE_CURRENT_LIST_DIR}/tlsf.cpp)
