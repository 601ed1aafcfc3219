// The displayio module: bitmaps, palettes, colour conversion, tile grids and groups.

#include "py/objdict.h"
#include "py/objmodule.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Colorspace.h"
#include "shared-bindings/displayio/Group.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"

// Gathers the display types into one dictionary and registers it as the displayio module. The
// extern declaration gives the module object external linkage, which a const object at namespace
// scope would otherwise lack in C++.
extern const kt_obj_module_t displayio_module;

namespace {

// Each row binds a public name to a type object defined by its own binding; a class without a row
// cannot be reached through the module.
const kt_rom_map_elem_t displayio_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_displayio)},
    {KT_ROM_QSTR(KT_QSTR_Bitmap), KT_ROM_PTR(&displayio_bitmap_type)},
    {KT_ROM_QSTR(KT_QSTR_ColorConverter), KT_ROM_PTR(&displayio_colorconverter_type)},
    {KT_ROM_QSTR(KT_QSTR_Colorspace), KT_ROM_PTR(&displayio_colorspace_type)},
    {KT_ROM_QSTR(KT_QSTR_Group), KT_ROM_PTR(&displayio_group_type)},
    {KT_ROM_QSTR(KT_QSTR_OnDiskBitmap), KT_ROM_PTR(&displayio_ondiskbitmap_type)},
    {KT_ROM_QSTR(KT_QSTR_Palette), KT_ROM_PTR(&displayio_palette_type)},
    {KT_ROM_QSTR(KT_QSTR_TileGrid), KT_ROM_PTR(&displayio_tilegrid_type)},
};
KT_DEFINE_CONST_DICT(displayio_module_globals, displayio_module_globals_table);

} // namespace

// The globals dictionary must be defined before this point, since the module object refers to it.
KT_DEFINE_CONST_MODULE(displayio_module, displayio_module_globals);
KT_REGISTER_MODULE(KT_QSTR_displayio, displayio_module);
