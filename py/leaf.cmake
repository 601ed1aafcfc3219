# The numeric and message kernels: pure code below the object model (target ketch_leaf).
add_library(ketch_leaf STATIC
  ${CMAKE_CURRENT_LIST_DIR}/compressed.cpp)
target_compile_definitions(ketch_leaf PUBLIC KETCH_COMPRESSED_MESSAGES=0)
