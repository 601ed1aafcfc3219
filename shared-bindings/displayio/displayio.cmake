# The displayio and tilepalettemapper modules: the bindings and their implementation in
# shared-module (target lodestone_mod_displayio, portable: the board and the ketch runner).
# The compositor asks tile palette mappers for colours, so the two share one library.
set(displayio_module_dir ${CMAKE_SOURCE_DIR}/shared-module/displayio)
# The BMP layout checks on their own (no interpreter), for the fuzz target too.
add_library(lodestone_display_bmp STATIC ${displayio_module_dir}/bmp_format.cpp)
add_library(lodestone_mod_displayio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/__init__.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Colorspace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnDiskBitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileGrid.cpp
  ${displayio_module_dir}/area.cpp
  ${displayio_module_dir}/Bitmap.cpp
  ${displayio_module_dir}/ColorConverter.cpp
  ${displayio_module_dir}/convert_color.cpp
  ${displayio_module_dir}/Group.cpp
  ${displayio_module_dir}/OnDiskBitmap.cpp
  ${displayio_module_dir}/Palette.cpp
  ${displayio_module_dir}/TileGrid.cpp
  ${displayio_module_dir}/tilegrid_fill.cpp
  ${CMAKE_SOURCE_DIR}/shared-bindings/tilepalettemapper/__init__.cpp
  ${CMAKE_SOURCE_DIR}/shared-bindings/tilepalettemapper/TilePaletteMapper.cpp
  ${CMAKE_SOURCE_DIR}/shared-module/tilepalettemapper/TilePaletteMapper.cpp)
add_dependencies(lodestone_mod_displayio ketch_qstr_generated)
target_link_libraries(lodestone_mod_displayio PUBLIC lodestone_display_bmp lodestone_bindings_util ketch_vfs ketch_stream_methods ketch_vm
  ketch_core)
ketch_add_module_library(lodestone_mod_displayio)
