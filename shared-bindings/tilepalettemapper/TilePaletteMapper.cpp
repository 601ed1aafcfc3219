// tilepalettemapper.TilePaletteMapper: construction and the per-cell mappings as tuples.

#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "py/objtuple.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/util/property.h"

namespace {

// Exposes a per-cell colour mapping to Python as a subscriptable object. Construction checks the
// shader and the colour count before it allocates anything. Subscripting hands the index and the
// mapper's current size to a tile-grid helper that yields x and y, then either copies the cell's
// values out as a tuple or checks a list and stores it. The values themselves are held and changed
// by the common_hal functions; the code here converts and validates Python objects around them.
tilepalettemapper_tilepalettemapper_t *mapper_of(kt_obj_t self) {
    return (tilepalettemapper_tilepalettemapper_t *)KT_OBJ_TO_PTR(self);
}

// Both arguments are required, and every check comes before kt_obj_malloc, so a rejected call
// leaves no half-built mapper behind.
kt_obj_t tilepalettemapper_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    enum { ARG_pixel_shader, ARG_input_color_count };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_pixel_shader, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_input_color_count, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t shader = vals[ARG_pixel_shader].u_obj;
    // The comparison is exact, so an instance of a Python subclass is refused too. store_mapping
    // relies on there being just these two types: whatever is not a palette it treats as a colour
    // converter.
    if (!kt_obj_is_exact_type(shader, &displayio_palette_type) &&
        !kt_obj_is_exact_type(shader, &displayio_colorconverter_type)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unsupported %q type"), (qstr)KT_QSTR_pixel_shader);
    }
    // The upper limit makes the cast to uint16_t below lossless, and the lower one rules out a
    // mapping with no entries.
    kt_int_t count = kt_arg_validate_int_range(vals[ARG_input_color_count].u_int, 1, 65535, KT_QSTR_input_color_count);
    tilepalettemapper_tilepalettemapper_t *self = kt_obj_malloc(tilepalettemapper_tilepalettemapper_t, type);
    common_hal_tilepalettemapper_tilepalettemapper_construct(self, shader, (uint16_t)count);
    return KT_OBJ_FROM_PTR(self);
}

// The tuple is a snapshot: the values are copied into new ints, so a later store to the cell does
// not show in a tuple handed out earlier. Its length is input_color_count, however few entries the
// last store replaced.
kt_obj_t mapping_tuple(const tilepalettemapper_tilepalettemapper_t *self, uint16_t x, uint16_t y) {
    const uint32_t *mapping = common_hal_tilepalettemapper_tilepalettemapper_get_mapping(self, x, y);
    // No items are passed in, so the loop must fill each slot before the tuple is returned.
    kt_obj_t tuple = kt_obj_new_tuple(self->input_color_count, nullptr);
    kt_obj_tuple_t *t = (kt_obj_tuple_t *)KT_OBJ_TO_PTR(tuple);
    for (size_t i = 0; i < self->input_color_count; ++i) {
        t->items[i] = kt_obj_new_int_from_uint(mapping[i]);
    }
    return tuple;
}

// A list shorter than input_color_count is accepted and replaces only the leading entries: with a
// count of 4, storing [7, 8] changes entries 0 and 1 and keeps 2 and 3. A longer list raises.
void store_mapping(tilepalettemapper_tilepalettemapper_t *self, uint16_t x, uint16_t y, kt_obj_t value) {
    if (!kt_obj_is_exact_type(value, &kt_type_list)) {
        kt_raise_TypeError(KT_ERROR_TEXT("a mapping is a list of ints"));
    }
    size_t len;
    kt_obj_t *items;
    kt_obj_list_get(value, &len, &items);
    kt_arg_validate_length_max(len, self->input_color_count, KT_QSTR_mapping_length);
    // With a palette the values are limited to its indices, so 16 colours give a maximum of 15.
    // With a converter they may be any 24-bit number.
    kt_int_t max = kt_obj_is_exact_type(self->pixel_shader, &displayio_palette_type)
                       ? (kt_int_t)common_hal_displayio_palette_get_len((displayio_palette_t *)KT_OBJ_TO_PTR(self->pixel_shader)) - 1
                       : 0xFFFFFF;
    // Checked in full first, so a bad entry changes nothing.
    uint32_t *values = (uint32_t *)m_malloc_without_collect((len ? len : 1) * sizeof(uint32_t));
    for (size_t i = 0; i < len; ++i) {
        kt_int_t v = kt_arg_validate_type_int(items[i], KT_QSTR_mapping_value);
        values[i] = (uint32_t)kt_arg_validate_int_range(v, 0, max, KT_QSTR_mapping_value);
    }
    // set_mapping must not hold on to the pointer, because the temporary array is freed straight
    // afterwards.
    common_hal_tilepalettemapper_tilepalettemapper_set_mapping(self, x, y, values, len);
    m_free(values);
}

// One function serves three operations, told apart by value: KT_OBJ_NULL means delete,
// KT_OBJ_SENTINEL means read, and anything else is the object to store. The two markers must be
// tested before value is used as a list.
kt_obj_t tilepalettemapper_subscr(kt_obj_t self_in, kt_obj_t index, kt_obj_t value) {
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL; // deletion is not supported
    }
    tilepalettemapper_tilepalettemapper_t *self = mapper_of(self_in);
    uint16_t x, y;
    displayio_tilegrid_cell_of(index, self->width_in_tiles, self->height_in_tiles, &x, &y);
    if (value == KT_OBJ_SENTINEL) {
        return mapping_tuple(self, x, y);
    }
    store_mapping(self, x, y, value);
    return kt_const_none;
}

kt_obj_t tilepalettemapper_get_width(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_tilepalettemapper_tilepalettemapper_get_width(mapper_of(self)));
}
kt_obj_t tilepalettemapper_get_height(kt_obj_t self) {
    return kt_obj_new_small_int(common_hal_tilepalettemapper_tilepalettemapper_get_height(mapper_of(self)));
}
kt_obj_t tilepalettemapper_get_pixel_shader(kt_obj_t self) {
    return common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(mapper_of(self));
}
kt_obj_t tilepalettemapper_get_tilegrid(kt_obj_t self) {
    return common_hal_tilepalettemapper_tilepalettemapper_get_tilegrid(mapper_of(self));
}

// Each getter is wrapped twice, first as a function object and then as a property around it. The
// properties have no setter, so the attributes are read-only from Python.
KT_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_width_obj, tilepalettemapper_get_width);
KT_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_height_obj, tilepalettemapper_get_height);
KT_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_pixel_shader_obj, tilepalettemapper_get_pixel_shader);
KT_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_tilegrid_obj, tilepalettemapper_get_tilegrid);
KT_DEFINE_PROPERTY_GETTER(tilepalettemapper_width_obj, &tilepalettemapper_get_width_obj);
KT_DEFINE_PROPERTY_GETTER(tilepalettemapper_height_obj, &tilepalettemapper_get_height_obj);
KT_DEFINE_PROPERTY_GETTER(tilepalettemapper_pixel_shader_obj, &tilepalettemapper_get_pixel_shader_obj);
KT_DEFINE_PROPERTY_GETTER(tilepalettemapper_tilegrid_obj, &tilepalettemapper_get_tilegrid_obj);

const kt_rom_map_elem_t tilepalettemapper_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_width), KT_ROM_PTR(&tilepalettemapper_width_obj)},
    {KT_ROM_QSTR(KT_QSTR_height), KT_ROM_PTR(&tilepalettemapper_height_obj)},
    {KT_ROM_QSTR(KT_QSTR_pixel_shader), KT_ROM_PTR(&tilepalettemapper_pixel_shader_obj)},
    {KT_ROM_QSTR(KT_QSTR_tilegrid), KT_ROM_PTR(&tilepalettemapper_tilegrid_obj)},
};
KT_DEFINE_CONST_DICT(tilepalettemapper_locals_dict, tilepalettemapper_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(tilepalettemapper_tilepalettemapper_type, KT_QSTR_TilePaletteMapper,
                         KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new, tilepalettemapper_make_new, subscr,
                         tilepalettemapper_subscr, locals_dict, (kt_obj_dict_t *)&tilepalettemapper_locals_dict);
