// displayio.Group: construction, properties and the list operations on its layers.

#include "shared-bindings/displayio/Group.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objslice.h"
#include "py/runtime.h"
#include "shared-bindings/util/property.h"

namespace {

// Methods and properties found on a Python subclass get the instance: its native group.
displayio_group_t *group_of(kt_obj_t self) { return displayio_group_native(self); }

// The range is checked before the narrowing cast, which would otherwise wrap without notice: 40000
// would turn into -25536. Values from -32768 to 32767 pass.
int16_t position_of(kt_int_t v, qstr name) { return (int16_t)kt_arg_validate_int_range(v, INT16_MIN, INT16_MAX, name); }

kt_obj_t group_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // These positions index vals, so they must follow the order of the rows in allowed.
    enum { ARG_scale, ARG_x, ARG_y };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_scale, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 1}},
        {KT_QSTR_x, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
        {KT_QSTR_y, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // The lower bound of 1 keeps a scale of 0 out; group_set_scale applies the same limits, so
    // change both together.
    kt_int_t scale = kt_arg_validate_int_range(vals[ARG_scale].u_int, 1, 32767, KT_QSTR_scale);
    int16_t x = position_of(vals[ARG_x].u_int, KT_QSTR_x);
    int16_t y = position_of(vals[ARG_y].u_int, KT_QSTR_y);
    // Allocation comes after all three checks, so a rejected argument leaves no half-built group
    // behind.
    displayio_group_t *self = kt_obj_malloc(displayio_group_t, type);
    common_hal_displayio_group_construct(self, (uint32_t)scale, x, y);
    return KT_OBJ_FROM_PTR(self);
}

// Resolves an index for reading, replacing and deleting. The final false turns clamping off,
// unlike in group_insert, because these operations need a layer that exists. With 3 layers, -1
// resolves to 2.
size_t index_in(const displayio_group_t *self, kt_obj_t index) {
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("slices are not supported"));
    }
    return kt_get_index(&displayio_group_type, common_hal_displayio_group_get_len(self), index, false);
}

// One slot serves three operations, told apart by value: the sentinel asks for a read, null asks
// for a deletion, and anything else is the layer to store. The index is resolved first, so a slice
// is refused for all three before the group is touched.
kt_obj_t group_subscr(kt_obj_t self_in, kt_obj_t index, kt_obj_t value) {
    displayio_group_t *self = group_of(self_in);
    size_t i = index_in(self, index);
    if (value == KT_OBJ_SENTINEL) {
        return common_hal_displayio_group_get(self, i);
    }
    if (value == KT_OBJ_NULL) {
        // The layer that pop returns is dropped, as a del statement has no result.
        common_hal_displayio_group_pop(self, i);
    } else {
        common_hal_displayio_group_set(self, i, value);
    }
    return kt_const_none;
}

kt_obj_t group_unary_op(kt_unary_op_t op, kt_obj_t self) {
    size_t len = common_hal_displayio_group_get_len(group_of(self));
    switch (op) {
        case KT_UNARY_OP_BOOL: return kt_obj_new_bool(len != 0);
        case KT_UNARY_OP_LEN: return kt_obj_new_small_int((kt_int_t)len);
        // A null result tells the runtime that the operator is not supported.
        default: return KT_OBJ_NULL;
    }
}

kt_obj_t group_append(kt_obj_t self_in, kt_obj_t layer) {
    displayio_group_t *self = group_of(self_in);
    // The length is the index one past the last layer, so with 3 layers the new one goes in at 3.
    common_hal_displayio_group_insert(self, common_hal_displayio_group_get_len(self), layer);
    return kt_const_none;
}

kt_obj_t group_insert(kt_obj_t self_in, kt_obj_t index, kt_obj_t layer) {
    displayio_group_t *self = group_of(self_in);
    // As list.insert: negative counts from the end, beyond either end clamps.
    size_t i = kt_get_index(&displayio_group_type, common_hal_displayio_group_get_len(self), index, true);
    // With 3 layers, an index of 10 arrives here as 3, the same place append uses, and -1 arrives
    // as 2, just before the last layer.
    common_hal_displayio_group_insert(self, i, layer);
    return kt_const_none;
}

// Turns the native "absent" result of -1 into a ValueError for both index and remove. The test has
// to come before the cast, since -1 as a size_t would be a huge index.
size_t index_of_layer(const displayio_group_t *self, kt_obj_t layer) {
    kt_int_t i = common_hal_displayio_group_index(self, layer);
    if (i < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("layer is not in this group"));
    }
    return (size_t)i;
}

kt_obj_t group_index(kt_obj_t self, kt_obj_t layer) {
    return kt_obj_new_small_int((kt_int_t)index_of_layer(group_of(self), layer));
}

// Takes the last layer when no index is given, by passing -1 through the same resolution as an
// explicit argument. Clamping is off, so an index beyond the end does not silently pick another
// layer.
kt_obj_t group_pop(size_t n_args, const kt_obj_t *args) {
    displayio_group_t *self = group_of(args[0]);
    size_t i = kt_get_index(&displayio_group_type, common_hal_displayio_group_get_len(self),
                            n_args > 1 ? args[1] : kt_obj_new_small_int(-1), false);
    return common_hal_displayio_group_pop(self, i);
}

kt_obj_t group_remove(kt_obj_t self_in, kt_obj_t layer) {
    displayio_group_t *self = group_of(self_in);
    // The lookup runs before the pop and raises if the layer is absent, so a failed remove leaves
    // the group as it was.
    common_hal_displayio_group_pop(self, index_of_layer(self, layer));
    return kt_const_none;
}

kt_obj_t group_sort(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_key, ARG_reverse };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_reverse, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // The first positional argument is the group itself, so parsing starts one further on. Both
    // options are keyword-only.
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // The native sort gets null for "no key", so leaving key out and passing None have the same
    // effect.
    kt_obj_t key = vals[ARG_key].u_obj == kt_const_none ? KT_OBJ_NULL : vals[ARG_key].u_obj;
    common_hal_displayio_group_sort(group_of(pos_args[0]), key, vals[ARG_reverse].u_bool);
    return kt_const_none;
}

kt_obj_t group_get_hidden(kt_obj_t self) { return kt_obj_new_bool(common_hal_displayio_group_get_hidden(group_of(self))); }
kt_obj_t group_set_hidden(kt_obj_t self, kt_obj_t v) {
    // Any object is accepted and its truth value decides.
    common_hal_displayio_group_set_hidden(group_of(self), kt_obj_is_true(v));
    return kt_const_none;
}
kt_obj_t group_get_scale(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_group_get_scale(group_of(self))); }
kt_obj_t group_set_scale(kt_obj_t self, kt_obj_t v) {
    // Converted to an integer first, then held to the constructor's limits, so neither way of
    // setting the scale lets 0 through.
    kt_int_t scale = kt_arg_validate_int_range(kt_obj_get_int(v), 1, 32767, KT_QSTR_scale);
    common_hal_displayio_group_set_scale(group_of(self), (uint32_t)scale);
    return kt_const_none;
}
kt_obj_t group_get_x(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_group_get_x(group_of(self))); }
kt_obj_t group_set_x(kt_obj_t self, kt_obj_t v) {
    // Goes through position_of, so assigning x or y obeys the same 16-bit range as the
    // constructor.
    common_hal_displayio_group_set_x(group_of(self), position_of(kt_obj_get_int(v), KT_QSTR_x));
    return kt_const_none;
}
kt_obj_t group_get_y(kt_obj_t self) { return kt_obj_new_small_int(common_hal_displayio_group_get_y(group_of(self))); }
kt_obj_t group_set_y(kt_obj_t self, kt_obj_t v) {
    common_hal_displayio_group_set_y(group_of(self), position_of(kt_obj_get_int(v), KT_QSTR_y));
    return kt_const_none;
}

// Builds the getter object, the setter object and the property from one name by token pasting.
// GROUP_PROPERTY(x) needs group_get_x and group_set_x to exist and defines group_x_obj, which the
// table below refers to. The last line has no semicolon because each use supplies it.
#define GROUP_PROPERTY(name)                                               \
    KT_DEFINE_CONST_FUN_OBJ_1(group_get_##name##_obj, group_get_##name);   \
    KT_DEFINE_CONST_FUN_OBJ_2(group_set_##name##_obj, group_set_##name);   \
    KT_DEFINE_PROPERTY_GETSET(group_##name##_obj, &group_get_##name##_obj, &group_set_##name##_obj)

GROUP_PROPERTY(hidden);
GROUP_PROPERTY(scale);
GROUP_PROPERTY(x);
GROUP_PROPERTY(y);
KT_DEFINE_CONST_FUN_OBJ_2(group_append_obj, group_append);
KT_DEFINE_CONST_FUN_OBJ_3(group_insert_obj, group_insert);
KT_DEFINE_CONST_FUN_OBJ_2(group_index_obj, group_index);
// The limits count the group itself, so scripts pass no index or one.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(group_pop_obj, 1, 2, group_pop);
KT_DEFINE_CONST_FUN_OBJ_2(group_remove_obj, group_remove);
// The minimum of 1 is the group itself, which group_sort relies on when it reads pos_args[0] and
// subtracts 1 from n_args.
KT_DEFINE_CONST_FUN_OBJ_KW(group_sort_obj, 1, group_sort);

const kt_rom_map_elem_t group_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_hidden), KT_ROM_PTR(&group_hidden_obj)},
    {KT_ROM_QSTR(KT_QSTR_scale), KT_ROM_PTR(&group_scale_obj)},
    {KT_ROM_QSTR(KT_QSTR_x), KT_ROM_PTR(&group_x_obj)},
    {KT_ROM_QSTR(KT_QSTR_y), KT_ROM_PTR(&group_y_obj)},
    {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_PTR(&group_append_obj)},
    {KT_ROM_QSTR(KT_QSTR_insert), KT_ROM_PTR(&group_insert_obj)},
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&group_index_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&group_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&group_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_sort), KT_ROM_PTR(&group_sort_obj)},
};
KT_DEFINE_CONST_DICT(group_locals_dict, group_locals_table);

} // namespace

// Iteration has no code of its own: the generic iterator reads layers through group_subscr by
// index, so it sees changes made to the group during a loop.
KT_DEFINE_CONST_OBJ_TYPE(displayio_group_type, KT_QSTR_Group, KT_TYPE_FLAG_SPECIAL_ACCESSORS, make_new, group_make_new,
                         unary_op, group_unary_op, subscr, group_subscr, iter, kt_obj_generic_subscript_getiter, locals_dict,
                         (kt_obj_dict_t *)&group_locals_dict);
