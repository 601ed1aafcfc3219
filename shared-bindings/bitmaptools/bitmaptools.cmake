# The bitmaptools module (target lodestone_mod_bitmaptools, portable).
add_library(lodestone_mod_bitmaptools STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/bitmaptools/blit.cpp)
add_dependencies(lodestone_mod_bitmaptools ketch_qstr_generated)
# Its bitmaps come from displayio, which programs link as a module library too.
target_link_libraries(lodestone_mod_bitmaptools PUBLIC lodestone_bindings_util ketch_vm ketch_core)
ketch_add_module_library(lodestone_mod_bitmaptools)
