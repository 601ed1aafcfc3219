// The bitmaptools module: argument checks and the module table.

#include "shared-bindings/bitmaptools/__init__.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "shared-bindings/displayio/Bitmap.h"

// Gives Python the bitmaptools module, whose one function is blit. A call parses its arguments
// against a table, turns both bitmap objects into native structures and checks the coordinates
// against their sizes. Only then does it hand plain integers and flags to
// common_hal_bitmaptools_blit, so a rejected argument raises before any pixel is copied. The
// constant tables at the end tie the function to its Python name and register the module.
extern const kt_obj_module_t bitmaptools_module;

namespace {

// An optional value: None, or an int in min..max.
kt_int_t optional_in_range(kt_obj_t value, kt_int_t none_value, kt_int_t min, kt_int_t max, qstr arg_name) {
    // None bypasses the range check, so none_value is returned as given.
    if (value == kt_const_none) {
        return none_value;
    }
    return kt_arg_validate_int_range(kt_obj_get_int(value), min, max, arg_name);
}

// A skipped index: None (nothing skipped) or an int taken as an unsigned value.
bool skip_index_of(kt_obj_t value, uint32_t *index) {
    // On None the output is left untouched, so the caller must initialise it and test the returned
    // flag before using it.
    if (value == kt_const_none) {
        return true;
    }
    *index = (uint32_t)kt_arg_validate_type_int(value, KT_QSTR_index);
    return false;
}

kt_obj_t bitmaptools_blit(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    // These values index args, so their order must match the rows of allowed exactly.
    enum { ARG_dest, ARG_source, ARG_x, ARG_y, ARG_x1, ARG_y1, ARG_x2, ARG_y2, ARG_skip_source, ARG_skip_dest };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_dest_bitmap, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_source_bitmap, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_x, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_y, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_x1, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_y1, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_x2, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_y2, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_skip_source_index, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_skip_dest_index, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    displayio_bitmap_t *dest = displayio_bitmap_of(args[ARG_dest].u_obj, KT_QSTR_dest_bitmap);
    displayio_bitmap_t *source = displayio_bitmap_of(args[ARG_source].u_obj, KT_QSTR_source_bitmap);
    kt_int_t x = kt_arg_validate_int_range(args[ARG_x].u_int, 0, dest->width, KT_QSTR_x);
    kt_int_t y = kt_arg_validate_int_range(args[ARG_y].u_int, 0, dest->height, KT_QSTR_y);
    kt_int_t x1 = kt_arg_validate_int_range(args[ARG_x1].u_int, 0, source->width, KT_QSTR_x1);
    // The corner (x2, y2) is an exclusive end that defaults to the source size. x1 must be checked
    // first because it is the lower bound here: with a width of 10 and x1 of 4, x2 may be 4 to 10,
    // and None gives 10.
    kt_int_t x2 = optional_in_range(args[ARG_x2].u_obj, source->width, x1, source->width, KT_QSTR_x2);
    kt_int_t y1 = kt_arg_validate_int_range(args[ARG_y1].u_int, 0, source->height, KT_QSTR_y1);
    kt_int_t y2 = optional_in_range(args[ARG_y2].u_obj, source->height, y1, source->height, KT_QSTR_y2);
    uint32_t skip_source = 0, skip_dest = 0;
    bool skip_source_none = skip_index_of(args[ARG_skip_source].u_obj, &skip_source);
    bool skip_dest_none = skip_index_of(args[ARG_skip_dest].u_obj, &skip_dest);
    // A wider source value might not fit: 200 from an 8-bit bitmap has no place in a 4-bit one,
    // which stops at 15. Equal depths pass.
    if (dest->bits_per_value < source->bits_per_value) {
        kt_raise_ValueError(KT_ERROR_TEXT("destination bitmap has fewer bits per value than the source"));
    }
    common_hal_bitmaptools_blit(dest, source, (int16_t)x, (int16_t)y, (int16_t)x1, (int16_t)y1, (int16_t)x2,
                                (int16_t)y2, skip_source, skip_source_none, skip_dest, skip_dest_none);
    return kt_const_none;
}

// The 4 matches the four required parameters at the head of the table.
KT_DEFINE_CONST_FUN_OBJ_KW(bitmaptools_blit_obj, 4, bitmaptools_blit);

const kt_rom_map_elem_t bitmaptools_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_bitmaptools)},
    {KT_ROM_QSTR(KT_QSTR_blit), KT_ROM_PTR(&bitmaptools_blit_obj)},
};
KT_DEFINE_CONST_DICT(bitmaptools_module_globals, bitmaptools_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(bitmaptools_module, bitmaptools_module_globals);
KT_REGISTER_MODULE(KT_QSTR_bitmaptools, bitmaptools_module);
