# The stream functions and the generic stream methods that stream classes put in their tables
# (target ketch_stream_methods).
add_library(ketch_stream_methods STATIC ${CMAKE_CURRENT_LIST_DIR}/stream_methods.cpp)
add_dependencies(ketch_stream_methods ketch_qstr_generated)
target_link_libraries(ketch_stream_methods PUBLIC ketch_vm ketch_core)
