// displayio.ColorConverter: keyword-only construction, convert(), dither and the one
// transparent colour.

#include "shared-bindings/displayio/ColorConverter.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "shared-bindings/displayio/Colorspace.h"
#include "shared-bindings/util/property.h"

namespace {

// Lets scripts create and drive a converter. The constructor parses keyword arguments, resolves
// the colour space member to its integer and only then allocates and sets up the object. The other
// wrappers recover the native pointer from the self object, turn the argument into a C value and
// leave the work to a common_hal_ function. They are collected in a constant dictionary that the
// type object at the end points to, so a new method needs a wrapper, a function object and a table
// entry.
displayio_colorconverter_t *converter_of(kt_obj_t self) { return (displayio_colorconverter_t *)KT_OBJ_TO_PTR(self); }

kt_obj_t colorconverter_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // These positions index vals, so they must follow the order of the rows in allowed.
    enum { ARG_dither, ARG_input_colorspace };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_dither, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_input_colorspace, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_PTR(&displayio_colorspace_rgb888_obj)}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // The colour space is resolved before the allocation, so the object is only created once the
    // arguments have been read.
    int input = kt_enum_get_value(vals[ARG_input_colorspace].u_obj, &displayio_colorspace_type, KT_QSTR_input_colorspace);
    displayio_colorconverter_t *self = kt_obj_malloc(displayio_colorconverter_t, type);
    common_hal_displayio_colorconverter_construct(self, vals[ARG_dither].u_bool, (displayio_colorspace_t)input);
    return KT_OBJ_FROM_PTR(self);
}

// The cast to unsigned works modulo 2^32 and no range is checked here: 0xFF8000 passes unchanged,
// while -1 becomes 0xFFFFFFFF.
uint32_t color_arg(kt_obj_t color) { return (uint32_t)kt_arg_validate_type_int(color, KT_QSTR_color); }

kt_obj_t colorconverter_convert(kt_obj_t self, kt_obj_t color) {
    return kt_obj_new_int_from_uint(common_hal_displayio_colorconverter_convert(converter_of(self), color_arg(color)));
}

kt_obj_t colorconverter_make_transparent(kt_obj_t self, kt_obj_t color) {
    common_hal_displayio_colorconverter_make_transparent(converter_of(self), color_arg(color));
    return kt_const_none;
}

kt_obj_t colorconverter_make_opaque(kt_obj_t self, kt_obj_t color) {
    common_hal_displayio_colorconverter_make_opaque(converter_of(self), color_arg(color));
    return kt_const_none;
}

kt_obj_t colorconverter_get_dither(kt_obj_t self) {
    return kt_obj_new_bool(common_hal_displayio_colorconverter_get_dither(converter_of(self)));
}

kt_obj_t colorconverter_set_dither(kt_obj_t self, kt_obj_t dither) {
    // The truth value of the object decides, so 0 or an empty list turns dithering off.
    common_hal_displayio_colorconverter_set_dither(converter_of(self), kt_obj_is_true(dither));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_2(colorconverter_convert_obj, colorconverter_convert);
KT_DEFINE_CONST_FUN_OBJ_2(colorconverter_make_transparent_obj, colorconverter_make_transparent);
KT_DEFINE_CONST_FUN_OBJ_2(colorconverter_make_opaque_obj, colorconverter_make_opaque);
KT_DEFINE_CONST_FUN_OBJ_1(colorconverter_get_dither_obj, colorconverter_get_dither);
KT_DEFINE_CONST_FUN_OBJ_2(colorconverter_set_dither_obj, colorconverter_set_dither);
KT_DEFINE_PROPERTY_GETSET(colorconverter_dither_obj, &colorconverter_get_dither_obj, &colorconverter_set_dither_obj);

const kt_rom_map_elem_t colorconverter_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_convert), KT_ROM_PTR(&colorconverter_convert_obj)},
    {KT_ROM_QSTR(KT_QSTR_dither), KT_ROM_PTR(&colorconverter_dither_obj)},
    {KT_ROM_QSTR(KT_QSTR_make_transparent), KT_ROM_PTR(&colorconverter_make_transparent_obj)},
    {KT_ROM_QSTR(KT_QSTR_make_opaque), KT_ROM_PTR(&colorconverter_make_opaque_obj)},
};
KT_DEFINE_CONST_DICT(colorconverter_locals_dict, colorconverter_locals_table);

} // namespace

// The accessor flag goes with the dither property in the table; ColorSpace, whose table holds
// plain members, uses KT_TYPE_FLAG_NONE instead.
KT_DEFINE_CONST_OBJ_TYPE(displayio_colorconverter_type, KT_QSTR_ColorConverter, KT_TYPE_FLAG_SPECIAL_ACCESSORS,
                         make_new, colorconverter_make_new, locals_dict, (kt_obj_dict_t *)&colorconverter_locals_dict);
