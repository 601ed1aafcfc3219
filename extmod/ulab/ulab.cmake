# The ulab package of n-dimensional arrays (ulab.numpy with fft and linalg, ulab.scipy,
# ulab.utils): one portable module library.
file(GLOB ulab_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(ketch_mod_ulab STATIC ${ulab_sources})
add_dependencies(ketch_mod_ulab ketch_qstr_generated)
target_link_libraries(ketch_mod_ulab PUBLIC ketch_vm ketch_core m)
ketch_add_module_library(ketch_mod_ulab)
