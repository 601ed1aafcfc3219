# Precompiled module files: the loader of .kty files and the code-block verifier it runs
# (target ketch_persistentcode; the verifier also serves ketch-dump --check).
add_library(ketch_persistentcode STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bcverify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bcverify_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bcverify_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/persistentcode.cpp)
# Number texts of constants are parsed as literals are; constants are the runtime's objects.
target_link_libraries(ketch_persistentcode PUBLIC ketch_front ketch_vm ketch_bytecode ketch_core)
