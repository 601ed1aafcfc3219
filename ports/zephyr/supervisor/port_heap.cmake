# The port heap over the simulated board's RAM regions (target lodestone_port_heap).
add_library(lodestone_port_heap STATIC ${CMAKE_CURRENT_LIST_DIR}/port_heap.cpp)
target_link_libraries(lodestone_port_heap PUBLIC lodestone_tlsf lodestone_libc_heap)
