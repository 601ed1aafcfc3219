# The time module (target lodestone_mod_time, portable). Programs supply the clocks and the
# delay: the board's port layer, or the ketch runner's host versions.
add_library(lodestone_mod_time STATIC ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp)
add_dependencies(lodestone_mod_time ketch_qstr_generated)
target_link_libraries(lodestone_mod_time PUBLIC lodestone_timeutils ketch_vm ketch_core)
ketch_add_module_library(lodestone_mod_time)
