# The code-block verifier (target ketch_bcverify): it guards precompiled files, checks what the
# compiler writes in the test builds, and serves ketch-dump --check.
add_library(ketch_bcverify STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bcverify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bcverify_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bcverify_flow.cpp)
target_link_libraries(ketch_bcverify PUBLIC ketch_bytecode ketch_core)

# Precompiled module files: the loader of .kty files (target ketch_persistentcode).
add_library(ketch_persistentcode STATIC
  ${CMAKE_CURRENT_LIST_DIR}/persistentcode.cpp)
# Number texts of constants are parsed as literals are; constants are the runtime's objects.
target_link_libraries(ketch_persistentcode PUBLIC ketch_bcverify ketch_front ketch_vm ketch_bytecode ketch_core)
