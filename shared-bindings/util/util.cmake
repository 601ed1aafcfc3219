# Errors shared by the product modules' bindings (target lodestone_bindings_util).
add_library(lodestone_bindings_util STATIC ${CMAKE_CURRENT_LIST_DIR}/util.cpp)
add_dependencies(lodestone_bindings_util ketch_qstr_generated)
target_link_libraries(lodestone_bindings_util PUBLIC ketch_core)
