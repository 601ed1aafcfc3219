# The simulated displays' host side. lodestone_sim_frame: RGB888 frames of panel memory and
# PNG output (Debian's 32-bit libpng, package libpng-dev:i386). lodestone_sim_scene: the
# composition harness over the display tree. lodestone_mod_hostframe: the host-only module
# hostframe over both, linked into the ketch runner.
find_library(LODESTONE_PNG_LIBRARY NAMES png16 png PATHS /usr/lib/i386-linux-gnu NO_DEFAULT_PATH)
if(NOT LODESTONE_PNG_LIBRARY)
  message(FATAL_ERROR "32-bit libpng not found: apt-get install libpng-dev:i386")
endif()
add_library(lodestone_sim_frame STATIC
  ${CMAKE_CURRENT_LIST_DIR}/rgb_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp)
target_link_libraries(lodestone_sim_frame PUBLIC ${LODESTONE_PNG_LIBRARY})

# The tree's objects come from the displayio module library, which programs link whole.
add_library(lodestone_sim_scene STATIC ${CMAKE_CURRENT_LIST_DIR}/scene_compose.cpp)
add_dependencies(lodestone_sim_scene ketch_qstr_generated)
target_link_libraries(lodestone_sim_scene PUBLIC lodestone_sim_frame ketch_core)

add_library(lodestone_mod_hostframe STATIC ${CMAKE_CURRENT_LIST_DIR}/hostframe_module.cpp)
add_dependencies(lodestone_mod_hostframe ketch_qstr_generated)
target_link_libraries(lodestone_mod_hostframe PUBLIC lodestone_sim_scene lodestone_bindings_util ketch_vm ketch_core)
