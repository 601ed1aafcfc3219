// displayio.Palette: slots read and written as 0xRRGGBB ints, colours from ints, byte buffers
// or (r, g, b) sequences, and per-slot transparency.

#include "shared-bindings/displayio/Palette.h"

#include "py/argcheck.h"
#include "py/binary.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "shared-bindings/util/property.h"

namespace {

// Gives scripts a palette that behaves like a fixed-length sequence of colours. Subscripts read
// and write slots, with color_of reducing each accepted form of colour to one 24-bit number before
// it is stored. Transparency and dithering go through methods and a property instead, which hand
// checked values to the common_hal_ functions. Slot numbers follow two rules: subscripts may count
// from the end, while the transparency methods take only 0 and up.
displayio_palette_t *palette_of(kt_obj_t self) { return (displayio_palette_t *)KT_OBJ_TO_PTR(self); }

kt_obj_t palette_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // These positions index vals, so they must follow the order of the rows in allowed.
    enum { ARG_color_count, ARG_dither };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_color_count, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_dither, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // At least one slot is required. palette_unary_op counts on this when it calls every palette
    // true, and so does palette_index_of, whose upper bound would otherwise be -1.
    uint32_t count = (uint32_t)kt_arg_validate_int_range(vals[ARG_color_count].u_int, 1, 32767, KT_QSTR_color_count);
    displayio_palette_t *self = kt_obj_malloc(displayio_palette_t, type);
    common_hal_displayio_palette_construct(self, count, vals[ARG_dither].u_bool);
    return KT_OBJ_FROM_PTR(self);
}

// 0xRRGGBB of a colour given as an int, a buffer of 3 or 4 bytes, or a sequence of ints.
uint32_t color_of(kt_obj_t value) {
    if (kt_obj_is_small_int(value) || kt_obj_is_exact_type(value, &kt_type_int)) {
        kt_int_t color;
        // The conversion is tried first, so color is compared only once it has been filled in.
        // 0xFFFFFF passes and 0x1000000 is refused.
        if (!kt_obj_get_int_maybe(value, &color) || color < 0 || color > 0xFFFFFF) {
            kt_raise_TypeError(KT_ERROR_TEXT("a color int must be in 0x000000-0xFFFFFF"));
        }
        return (uint32_t)color;
    }
    if (kt_obj_is_exact_type(value, &kt_type_tuple) || kt_obj_is_exact_type(value, &kt_type_list)) {
        // Going through bytes() lets a tuple or list share the buffer path below, and leaves the
        // check of each item to that constructor. (255, 128, 0) becomes the bytes FF 80 00 and
        // ends as 0xFF8000.
        value = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_bytes), value);
    }
    kt_buffer_info_t info;
    if (!kt_get_buffer(value, &info, KT_BUFFER_READ)) {
        kt_raise_TypeError(KT_ERROR_TEXT("a color is an int, 3 or 4 bytes, or an (r, g, b) tuple"));
    }
    // Only single-byte items are accepted, because the code below takes each byte as one colour
    // channel; wider items would spread a channel over several bytes.
    if (info.typecode != 'B' && info.typecode != 'b' && info.typecode != KT_BYTEARRAY_TYPECODE) {
        kt_raise_ValueError(KT_ERROR_TEXT("a color buffer holds bytes (typecode 'b' or 'B')"));
    }
    if (info.len != 3 && info.len != 4) {
        kt_raise_ValueError(KT_ERROR_TEXT("a color buffer has 3 bytes (r, g, b) or 4 (the last one unused)"));
    }
    // Reading through uint8_t makes signed items unsigned, so a -1 in a 'b' array counts as 255. A
    // fourth byte is never read.
    const uint8_t *rgb = (const uint8_t *)info.buf;
    return (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

// Handles reads and writes, told apart by value: the sentinel asks for a read, and any other
// non-null value is the colour to store. Deletion is turned down before the index is looked at,
// since the number of slots is fixed.
kt_obj_t palette_subscr(kt_obj_t self_in, kt_obj_t index, kt_obj_t value) {
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL; // deletion is not supported
    }
    displayio_palette_t *self = palette_of(self_in);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("slices are not supported"));
    }
    // Negative indexes count from the end and clamping is off: in a palette of 4, -1 resolves to
    // 3.
    size_t i = kt_get_index(&displayio_palette_type, self->color_count, index, false);
    if (value == KT_OBJ_SENTINEL) {
        return kt_obj_new_int_from_uint(common_hal_displayio_palette_get_color(self, (uint32_t)i));
    }
    // color_of finishes before the slot is written, so a bad colour raises and leaves the old one
    // in place.
    common_hal_displayio_palette_set_color(self, (uint32_t)i, color_of(value));
    return kt_const_none;
}

kt_obj_t palette_unary_op(kt_unary_op_t op, kt_obj_t self) {
    switch (op) {
        case KT_UNARY_OP_BOOL: return kt_const_true;
        case KT_UNARY_OP_LEN: return kt_obj_new_small_int(common_hal_displayio_palette_get_len(palette_of(self)));
        default: return KT_OBJ_NULL;
    }
}

// Stricter than a subscript: the index must be an int from 0 to color_count - 1. In a palette of
// 4, palette[-1] reads slot 3, but make_transparent(-1) is refused.
uint32_t palette_index_of(const displayio_palette_t *self, kt_obj_t index) {
    return (uint32_t)kt_arg_validate_int_range(kt_arg_validate_type_int(index, KT_QSTR_palette_index), 0,
                                               (kt_int_t)self->color_count - 1, KT_QSTR_palette_index);
}

kt_obj_t palette_make_transparent(kt_obj_t self_in, kt_obj_t index) {
    displayio_palette_t *self = palette_of(self_in);
    common_hal_displayio_palette_make_transparent(self, palette_index_of(self, index));
    return kt_const_none;
}

kt_obj_t palette_make_opaque(kt_obj_t self_in, kt_obj_t index) {
    displayio_palette_t *self = palette_of(self_in);
    common_hal_displayio_palette_make_opaque(self, palette_index_of(self, index));
    return kt_const_none;
}

kt_obj_t palette_is_transparent(kt_obj_t self_in, kt_obj_t index) {
    displayio_palette_t *self = palette_of(self_in);
    return kt_obj_new_bool(common_hal_displayio_palette_is_transparent(self, palette_index_of(self, index)));
}

kt_obj_t palette_get_dither(kt_obj_t self) { return kt_obj_new_bool(common_hal_displayio_palette_get_dither(palette_of(self))); }

kt_obj_t palette_set_dither(kt_obj_t self, kt_obj_t dither) {
    // The truth value of the object decides, so None or 0 turns dithering off.
    common_hal_displayio_palette_set_dither(palette_of(self), kt_obj_is_true(dither));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_2(palette_make_transparent_obj, palette_make_transparent);
KT_DEFINE_CONST_FUN_OBJ_2(palette_make_opaque_obj, palette_make_opaque);
KT_DEFINE_CONST_FUN_OBJ_2(palette_is_transparent_obj, palette_is_transparent);
KT_DEFINE_CONST_FUN_OBJ_1(palette_get_dither_obj, palette_get_dither);
KT_DEFINE_CONST_FUN_OBJ_2(palette_set_dither_obj, palette_set_dither);
KT_DEFINE_PROPERTY_GETSET(palette_dither_obj, &palette_get_dither_obj, &palette_set_dither_obj);

// Colours have no entry here because they are reached through the subscript slot of the type.
const kt_rom_map_elem_t palette_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_dither), KT_ROM_PTR(&palette_dither_obj)},
    {KT_ROM_QSTR(KT_QSTR_make_transparent), KT_ROM_PTR(&palette_make_transparent_obj)},
    {KT_ROM_QSTR(KT_QSTR_make_opaque), KT_ROM_PTR(&palette_make_opaque_obj)},
    {KT_ROM_QSTR(KT_QSTR_is_transparent), KT_ROM_PTR(&palette_is_transparent_obj)},
};
KT_DEFINE_CONST_DICT(palette_locals_dict, palette_locals_table);

} // namespace

// Iteration reuses palette_subscr through the generic iterator, so a loop yields the same ints as
// indexing.
KT_DEFINE_CONST_OBJ_TYPE(displayio_palette_type, KT_QSTR_Palette, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new,
                         palette_make_new, unary_op, palette_unary_op, subscr, palette_subscr, iter,
                         kt_obj_generic_subscript_getiter, locals_dict, (kt_obj_dict_t *)&palette_locals_dict);
