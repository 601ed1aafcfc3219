// The members of displayio.Colorspace, printed as displayio.ColorSpace.NAME.

#include "shared-bindings/displayio/Colorspace.h"

#include "py/objdict.h"

namespace {

// Builds the enumeration out of constant objects. Each member ties the shared type to an integer
// from the shared module and to the name it prints, and the dictionary of the type makes it
// reachable by that name. Nine members stay private here, while the RGB888 one is visible to other
// sources because the converter's constructor takes its address as a default. The members are
// constinit, so no code has to run at startup before they can be used.
KT_DEFINE_ENUM_PRINT(colorspace_print, KT_QSTR_displayio, KT_QSTR_ColorSpace)

constinit const kt_enum_member_t rgb565 = KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_RGB565, KT_QSTR_RGB565);
constinit const kt_enum_member_t rgb565_swapped =
    KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_RGB565_SWAPPED, KT_QSTR_RGB565_SWAPPED);
constinit const kt_enum_member_t rgb555 = KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_RGB555, KT_QSTR_RGB555);
constinit const kt_enum_member_t rgb555_swapped =
    KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_RGB555_SWAPPED, KT_QSTR_RGB555_SWAPPED);
constinit const kt_enum_member_t bgr565 = KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_BGR565, KT_QSTR_BGR565);
constinit const kt_enum_member_t bgr565_swapped =
    KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_BGR565_SWAPPED, KT_QSTR_BGR565_SWAPPED);
constinit const kt_enum_member_t bgr555 = KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_BGR555, KT_QSTR_BGR555);
constinit const kt_enum_member_t bgr555_swapped =
    KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_BGR555_SWAPPED, KT_QSTR_BGR555_SWAPPED);
constinit const kt_enum_member_t l8 = KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_L8, KT_QSTR_L8);

// A member can be looked up by name only through this table, so a new one needs both an object
// above and a row here.
const kt_rom_map_elem_t colorspace_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_RGB888), KT_ROM_PTR(&displayio_colorspace_rgb888_obj)},
    {KT_ROM_QSTR(KT_QSTR_RGB565), KT_ROM_PTR(&rgb565)},
    {KT_ROM_QSTR(KT_QSTR_RGB565_SWAPPED), KT_ROM_PTR(&rgb565_swapped)},
    {KT_ROM_QSTR(KT_QSTR_RGB555), KT_ROM_PTR(&rgb555)},
    {KT_ROM_QSTR(KT_QSTR_RGB555_SWAPPED), KT_ROM_PTR(&rgb555_swapped)},
    {KT_ROM_QSTR(KT_QSTR_BGR565), KT_ROM_PTR(&bgr565)},
    {KT_ROM_QSTR(KT_QSTR_BGR565_SWAPPED), KT_ROM_PTR(&bgr565_swapped)},
    {KT_ROM_QSTR(KT_QSTR_BGR555), KT_ROM_PTR(&bgr555)},
    {KT_ROM_QSTR(KT_QSTR_BGR555_SWAPPED), KT_ROM_PTR(&bgr555_swapped)},
    {KT_ROM_QSTR(KT_QSTR_L8), KT_ROM_PTR(&l8)},
};
KT_DEFINE_CONST_DICT(colorspace_locals_dict, colorspace_locals_table);

} // namespace

// Defined outside the unnamed namespace: the extern declaration in the header gives it the
// external linkage that a constant would otherwise lack.
constinit const kt_enum_member_t displayio_colorspace_rgb888_obj =
    KT_ENUM_MEMBER(displayio_colorspace_type, DISPLAYIO_COLORSPACE_RGB888, KT_QSTR_RGB888);

KT_DEFINE_CONST_OBJ_TYPE(displayio_colorspace_type, KT_QSTR_ColorSpace, KT_TYPE_FLAG_NONE, print, colorspace_print,
                         locals_dict, (kt_obj_dict_t *)&colorspace_locals_dict);
