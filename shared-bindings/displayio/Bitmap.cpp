// displayio.Bitmap: construction, pixel access by index or (x, y), fill, dirty marking and the
// buffer protocol.

#include "shared-bindings/displayio/Bitmap.h"

#include <algorithm>

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objslice.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "shared-bindings/util/property.h"
#include "shared-bindings/util/util.h"

namespace {

displayio_bitmap_t *live_bitmap(kt_obj_t self_in) {
    displayio_bitmap_t *self = (displayio_bitmap_t *)KT_OBJ_TO_PTR(self_in);
    if (common_hal_displayio_bitmap_deinited(self)) {
        raise_deinited_error();
    }
    return self;
}

// The first of 1, 2, 4, 8, 16 bits whose values reach value_count.
uint32_t bits_for_value_count(uint32_t value_count) {
    uint32_t bits = 1;
    while (value_count > (1u << bits)) {
        bits = bits < 8 ? bits << 1 : bits + 8;
    }
    return bits;
}

kt_obj_t bitmap_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(3, 3, false));
    uint32_t width = (uint32_t)kt_arg_validate_int_range(kt_obj_get_int(args[0]), 0, 32767, KT_QSTR_width);
    uint32_t height = (uint32_t)kt_arg_validate_int_range(kt_obj_get_int(args[1]), 0, 32767, KT_QSTR_height);
    uint32_t value_count = (uint32_t)kt_arg_validate_int_range(kt_obj_get_int(args[2]), 1, 65536, KT_QSTR_value_count);
    displayio_bitmap_t *self = kt_obj_malloc(displayio_bitmap_t, type);
    common_hal_displayio_bitmap_construct(self, width, height, bits_for_value_count(value_count));
    return KT_OBJ_FROM_PTR(self);
}

// (x, y) from an int index (row by row) or an (x, y) pair; IndexError outside.
void position_of(const displayio_bitmap_t *self, kt_obj_t index, int16_t *x, int16_t *y) {
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("slices are not supported"));
    }
    if (kt_obj_is_small_int(index) || kt_obj_is_exact_type(index, &kt_type_int)) {
        kt_int_t i = kt_arg_validate_index_range(kt_obj_get_int(index), 0, (kt_int_t)self->width * self->height - 1,
                                                 KT_QSTR_index);
        *x = (int16_t)(i % self->width);
        *y = (int16_t)(i / self->width);
        return;
    }
    kt_obj_t *pair;
    kt_obj_get_array_fixed_n(index, 2, &pair);
    *x = (int16_t)kt_arg_validate_index_range(kt_obj_get_int(pair[0]), 0, self->width - 1, KT_QSTR_x);
    *y = (int16_t)kt_arg_validate_index_range(kt_obj_get_int(pair[1]), 0, self->height - 1, KT_QSTR_y);
}

kt_obj_t bitmap_subscr(kt_obj_t self_in, kt_obj_t index, kt_obj_t value) {
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL; // deletion is not supported
    }
    displayio_bitmap_t *self = live_bitmap(self_in);
    if (value == kt_const_none) {
        kt_raise_AttributeError(KT_ERROR_TEXT("a bitmap value cannot be None"));
    }
    int16_t x, y;
    position_of(self, index, &x, &y);
    if (value == KT_OBJ_SENTINEL) {
        return kt_obj_new_int_from_uint(common_hal_displayio_bitmap_get_pixel(self, x, y));
    }
    common_hal_displayio_bitmap_set_pixel(self, x, y, displayio_bitmap_value_of(self, value, KT_QSTR_value));
    return kt_const_none;
}

kt_int_t bitmap_get_buffer(kt_obj_t self_in, kt_buffer_info_t *bufinfo, kt_uint_t flags) {
    return common_hal_displayio_bitmap_get_buffer(live_bitmap(self_in), bufinfo, flags);
}

kt_obj_t bitmap_get_width(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_bitmap_get_width(live_bitmap(self))); }
kt_obj_t bitmap_get_height(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_bitmap_get_height(live_bitmap(self))); }
kt_obj_t bitmap_get_bits_per_value(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_displayio_bitmap_get_bits_per_value(live_bitmap(self)));
}

kt_obj_t bitmap_fill(kt_obj_t self_in, kt_obj_t value) {
    displayio_bitmap_t *self = live_bitmap(self_in);
    common_hal_displayio_bitmap_fill(self, displayio_bitmap_value_of(self, value, KT_QSTR_value));
    return kt_const_none;
}

int16_t edge_of(kt_int_t v) { return (int16_t)std::clamp<kt_int_t>(v, INT16_MIN, INT16_MAX); }

kt_obj_t bitmap_dirty(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_x1, ARG_y1, ARG_x2, ARG_y2 };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_x1, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_y1, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_x2, KT_ARG_INT, {.u_int = -1}},
        {KT_QSTR_y2, KT_ARG_INT, {.u_int = -1}},
    };
    displayio_bitmap_t *self = live_bitmap(pos_args[0]);
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    kt_int_t x2 = args[ARG_x2].u_int == -1 ? self->width : args[ARG_x2].u_int;
    kt_int_t y2 = args[ARG_y2].u_int == -1 ? self->height : args[ARG_y2].u_int;
    const displayio_area_t area = {edge_of(args[ARG_x1].u_int), edge_of(args[ARG_y1].u_int), edge_of(x2), edge_of(y2),
                                   nullptr};
    displayio_bitmap_set_dirty_area(self, &area);
    return kt_const_none;
}

kt_obj_t bitmap_deinit(kt_obj_t self) {
    common_hal_displayio_bitmap_deinit((displayio_bitmap_t *)KT_OBJ_TO_PTR(self));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(bitmap_get_width_obj, bitmap_get_width);
KT_DEFINE_CONST_FUN_OBJ_1(bitmap_get_height_obj, bitmap_get_height);
KT_DEFINE_CONST_FUN_OBJ_1(bitmap_get_bits_per_value_obj, bitmap_get_bits_per_value);
KT_DEFINE_PROPERTY_GETTER(bitmap_width_obj, &bitmap_get_width_obj);
KT_DEFINE_PROPERTY_GETTER(bitmap_height_obj, &bitmap_get_height_obj);
KT_DEFINE_PROPERTY_GETTER(bitmap_bits_per_value_obj, &bitmap_get_bits_per_value_obj);
KT_DEFINE_CONST_FUN_OBJ_2(bitmap_fill_obj, bitmap_fill);
KT_DEFINE_CONST_FUN_OBJ_KW(bitmap_dirty_obj, 1, bitmap_dirty);
KT_DEFINE_CONST_FUN_OBJ_1(bitmap_deinit_obj, bitmap_deinit);

const kt_rom_map_elem_t bitmap_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_width), KT_ROM_PTR(&bitmap_width_obj)},
    {KT_ROM_QSTR(KT_QSTR_height), KT_ROM_PTR(&bitmap_height_obj)},
    {KT_ROM_QSTR(KT_QSTR_bits_per_value), KT_ROM_PTR(&bitmap_bits_per_value_obj)},
    {KT_ROM_QSTR(KT_QSTR_fill), KT_ROM_PTR(&bitmap_fill_obj)},
    {KT_ROM_QSTR(KT_QSTR_dirty), KT_ROM_PTR(&bitmap_dirty_obj)},
    {KT_ROM_QSTR(KT_QSTR_deinit), KT_ROM_PTR(&bitmap_deinit_obj)},
};
KT_DEFINE_CONST_DICT(bitmap_locals_dict, bitmap_locals_table);

} // namespace

displayio_bitmap_t *displayio_bitmap_of(kt_obj_t obj, qstr arg_name) {
    kt_obj_t native = kt_obj_cast_to_native_base(obj, &displayio_bitmap_type);
    if (native == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)KT_QSTR_Bitmap,
                                kt_obj_get_type_qstr(obj));
    }
    return live_bitmap(native);
}

uint32_t displayio_bitmap_value_of(const displayio_bitmap_t *bitmap, kt_obj_t value, qstr arg_name) {
    if (bitmap->bits_per_value < 32) {
        return (uint32_t)kt_arg_validate_int_range(kt_obj_get_int(value), 0, (kt_int_t)((1u << bitmap->bits_per_value) - 1),
                                                   arg_name);
    }
    // A full 32-bit value: beyond the signed range only an integer object holds it.
    if (!kt_obj_is_exact_type(value, &kt_type_int)) {
        return (uint32_t)kt_arg_validate_int_min(kt_obj_get_int(value), 0, arg_name);
    }
    kt_int_t low = kt_obj_int_get_truncated(value);
    if (!kt_obj_equal(value, kt_obj_new_int_from_uint((kt_uint_t)low))) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be 0-%u"), arg_name, 0xFFFFFFFFu);
    }
    return (uint32_t)low;
}

KT_DEFINE_CONST_OBJ_TYPE(displayio_bitmap_type, KT_QSTR_Bitmap, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new,
                         bitmap_make_new, subscr, bitmap_subscr, buffer, bitmap_get_buffer, locals_dict,
                         (kt_obj_dict_t *)&bitmap_locals_dict);
