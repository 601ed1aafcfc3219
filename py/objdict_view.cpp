// Dict iteration and the live views items(), keys() and values().

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objset.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/reprguard.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

// Iterates dicts and provides the live view objects over their items, keys and values. A view
// keeps a reference to the dict and a kind, so it shows later changes, and the methods choose
// their behaviour by that kind. Forward and backward iteration both start in iterate, which packs
// kind, direction and starting size into one small int of the iterator buffer; dict_it_iternext
// unpacks it at each step. The set operators build temporary sets, while membership and isdisjoint
// look straight into the dict's map through has_item.
struct dict_view_t {
    kt_obj_base_t base;
    kt_obj_t dict;
    kt_dict_view_kind_t kind;
};

const dict_view_t *view_obj(kt_obj_t o) { return (const dict_view_t *)KT_OBJ_TO_PTR(o); }

// The iterator in the caller's buffer: the dict, the next entry, and the kind and direction
// together with the size the dict had when the iteration began (a dict that grows or shrinks
// meanwhile may move or skip entries, so that is refused as CPython refuses it).
constexpr kt_int_t kind_bits = 2;
// With two kind bits the direction has the value 4 and the size starts at bit 3. A backward values
// iterator over 5 entries holds 2 | 4 | 5 << 3 = 46, and 46 >> 3 gives the 5 back.
constexpr kt_int_t backward_bit = 1 << kind_bits;
constexpr kt_int_t size_shift = kind_bits + 1;

// The live entry before *cur (from the end, the last one), or null; *cur moves onto it.
kt_map_elem_t *entry_before(kt_obj_dict_t *dict, size_t *cur) {
    kt_map_t *map = &dict->map;
    // The start is limited to alloc in case the table now has fewer slots than the saved position.
    // With 8 slots of which 0, 1 and 3 are filled, a start at 8 finds slot 3; the next call starts
    // below it, passes over slot 2 and finds slot 1.
    for (size_t i = *cur < map->alloc ? *cur : map->alloc; i > 0; --i) {
        if (kt_map_slot_is_filled(map, i - 1)) {
            *cur = i - 1;
            return &map->table[i - 1];
        }
    }
    *cur = 0;
    return nullptr;
}

kt_obj_t dict_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    kt_obj_dict_t *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(it->buf[0]);
    kt_int_t kind_and_size = kt_obj_small_int_value(it->buf[2]);
    // The count is tested before the table is read, so a size change raises even when no entry
    // would be left. Storing a new value under an existing key keeps the count and is allowed.
    if (dict->map.used != (size_t)(kind_and_size >> size_shift)) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("dictionary changed size during iteration"));
    }
    size_t cur = (size_t)kt_obj_small_int_value(it->buf[1]);
    kt_map_elem_t *e = (kind_and_size & backward_bit) ? entry_before(dict, &cur) : kt_dict_iter_next(dict, &cur);
    if (e == nullptr) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)cur);
    switch ((kt_dict_view_kind_t)(kind_and_size & ((1 << kind_bits) - 1))) {
        case KT_DICT_VIEW_KEYS:
            return e->key;
        case KT_DICT_VIEW_VALUES:
            return e->value;
        default: {
            kt_obj_t pair[2] = {e->key, e->value};
            return kt_obj_new_tuple(2, pair);
        }
    }
}

// Indexed by kt_dict_view_kind_t, so the order must follow that enum.
const char *const view_names[] = {"dict_items", "dict_keys", "dict_values"};

void view_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const dict_view_t *v = view_obj(self);
    kt_repr_guard_t guard;
    // A dict can hold a view of itself among its values; the guard then prints "..." instead of
    // recursing without end. A successful enter needs the leave at the end, so no early return may
    // be added between them without it.
    if (!kt_repr_enter(&guard, self)) {
        kt_print_str(print, "...");
        return;
    }
    kt_print_str(print, view_names[v->kind]);
    kt_print_str(print, "([");
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_obj_dict_getiter_kind(v->dict, &iter_buf, v->kind);
    kt_obj_t item;
    bool first = true;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (!first) {
            kt_print_str(print, ", ");
        }
        first = false;
        kt_obj_print_helper(print, item, PRINT_REPR);
    }
    kt_print_str(print, "])");
    kt_repr_leave(&guard);
}

kt_obj_t view_unary_op(kt_unary_op_t op, kt_obj_t self) {
    const dict_view_t *v = view_obj(self);
    size_t used = kt_obj_dict_len(v->dict);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(used != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)used);
        case KT_UNARY_OP_HASH:
            // A values view hashes by its own address. Keys and items views compare by contents
            // that can change, so they give no hash.
            return v->kind == KT_DICT_VIEW_VALUES ? kt_small_int_from_word((kt_uint_t)self >> 2) : KT_OBJ_NULL;
        default:
            return KT_OBJ_NULL;
    }
}

bool is_set_like(kt_obj_t o) {
    if (kt_obj_is_exact_type(o, &kt_type_dict_view)) {
        return view_obj(o)->kind != KT_DICT_VIEW_VALUES;
    }
    return kt_obj_cast_to_native_base(o, &kt_type_set) != KT_OBJ_NULL ||
           kt_obj_cast_to_native_base(o, &kt_type_frozenset) != KT_OBJ_NULL;
}

kt_obj_t set_of(kt_obj_t iterable) { return kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_set), iterable); }

bool has_item(const dict_view_t *v, kt_obj_t item) {
    // Callers turn values views away first, because whatever is not a keys view is treated as
    // items here.
    kt_map_t *map = kt_obj_dict_get_map(v->dict);
    if (v->kind == KT_DICT_VIEW_KEYS) {
        return kt_map_lookup(map, item, KT_MAP_LOOKUP) != nullptr;
    }
    // An item is a (key, value) pair whose key maps to an equal value.
    size_t n;
    kt_obj_t *pair;
    if (!kt_obj_is_exact_type(item, &kt_type_tuple)) {
        return false;
    }
    kt_obj_tuple_get(item, &n, &pair);
    kt_map_elem_t *e = n == 2 ? kt_map_lookup(map, pair[0], KT_MAP_LOOKUP) : nullptr;
    return e != nullptr && kt_obj_same_or_equal(e->value, pair[1]);
}

// Keys and items views are sets of their elements: the set operators take any iterable on
// either side and give a set, and they compare with sets and with each other as sets.
kt_obj_t view_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    const dict_view_t *v = view_obj(lhs);
    if (v->kind == KT_DICT_VIEW_VALUES) {
        return KT_OBJ_NULL;
    }
    switch (op) {
        case KT_BINARY_OP_CONTAINS:
            return kt_obj_new_bool(has_item(v, rhs));
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_MORE_EQUAL:
            if (!is_set_like(rhs)) {
                return op == KT_BINARY_OP_EQUAL ? kt_const_false : KT_OBJ_NULL;
            }
            return kt_binary_op(op, set_of(lhs), set_of(rhs));
        case KT_BINARY_OP_AND:
        case KT_BINARY_OP_OR:
        case KT_BINARY_OP_XOR:
        case KT_BINARY_OP_SUBTRACT:
            return kt_binary_op(op, set_of(lhs), set_of(rhs));
        case KT_BINARY_OP_REVERSE_AND:
        case KT_BINARY_OP_REVERSE_OR:
        case KT_BINARY_OP_REVERSE_XOR:
        case KT_BINARY_OP_REVERSE_SUBTRACT:
            // The reversed operators must lie at one fixed distance from the plain ones in the
            // enum, in the same order, for this subtraction to map the four. The operands swap
            // back because the view stood on the right: [1, 2] minus the keys {2} becomes {1, 2} -
            // {2}, which is {1}.
            return kt_binary_op((kt_binary_op_t)(op - (KT_BINARY_OP_REVERSE_OR - KT_BINARY_OP_OR)), set_of(rhs),
                                set_of(lhs));
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t view_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    const dict_view_t *v = view_obj(self);
    return kt_obj_dict_getiter_kind(v->dict, iter_buf, v->kind);
}

// Declared ahead because its definition needs kt_type_dict_iterator, which is defined after this
// namespace block closes.
kt_obj_t iterate(kt_obj_t dict, kt_obj_iter_buf_t *iter_buf, kt_dict_view_kind_t kind, bool backward);

kt_obj_t view_isdisjoint(kt_obj_t self, kt_obj_t iterable) {
    const dict_view_t *v = view_obj(self);
    // The three kinds share one method table, so a values view does get here and has to be refused
    // as if the method did not exist.
    if (v->kind == KT_DICT_VIEW_VALUES) {
        kt_raise_msg(&kt_type_AttributeError, KT_ERROR_TEXT("'dict_values' object has no attribute 'isdisjoint'"));
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (has_item(v, item)) {
            return kt_const_false;
        }
    }
    return kt_const_true;
}
KT_DEFINE_CONST_FUN_OBJ_2(view_isdisjoint_obj, view_isdisjoint);

kt_obj_t view_reversed(kt_obj_t self) {
    const dict_view_t *v = view_obj(self);
    return iterate(v->dict, nullptr, v->kind, true);
}
KT_DEFINE_CONST_FUN_OBJ_1(view_reversed_obj, view_reversed);

KT_CONSTINIT const kt_rom_map_elem_t view_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_isdisjoint), KT_ROM_PTR(&view_isdisjoint_obj)},
    {KT_ROM_QSTR(KT_QSTR___reversed__), KT_ROM_PTR(&view_reversed_obj)},
};
KT_DEFINE_CONST_DICT(view_locals_dict, view_locals_table);

kt_obj_t dict_reversed(kt_obj_t self) { return iterate(self, nullptr, KT_DICT_VIEW_KEYS, true); }

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_dict_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, dict_it_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_dict_view, KT_QSTR_dict_view, KT_TYPE_FLAG_EQ_ANY_TYPE, print, view_print, unary_op,
                         view_unary_op, binary_op, view_binary_op, iter, view_getiter, locals_dict, &view_locals_dict);
KT_DEFINE_CONST_FUN_OBJ_1(kt_dict_reversed_obj, dict_reversed);

kt_obj_t kt_obj_new_dict_view(kt_obj_t dict, kt_dict_view_kind_t kind) {
    dict_view_t *v = kt_obj_malloc(dict_view_t, &kt_type_dict_view);
    // A subclass instance is replaced by its native dict and a non-dict raises TypeError, so the
    // view's methods can rely on v->dict being a dict record.
    v->dict = KT_OBJ_FROM_PTR(kt_obj_dict_self(dict));
    v->kind = kind;
    return KT_OBJ_FROM_PTR(v);
}

namespace {

kt_obj_t iterate(kt_obj_t dict, kt_obj_iter_buf_t *iter_buf, kt_dict_view_kind_t kind, bool backward) {
    kt_obj_dict_t *self = kt_obj_dict_self(dict);
    // Backward starts one past the last slot, because entry_before looks below its position.
    size_t start = backward ? self->map.alloc : 0;
    kt_obj_t iter = kt_obj_index_iter_init(&kt_type_dict_iterator, iter_buf, KT_OBJ_FROM_PTR(self), start);
    kt_int_t state = (kt_int_t)kind | (backward ? backward_bit : 0) | (kt_int_t)(self->map.used << size_shift);
    ((kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(iter))->buf[2] = kt_obj_new_small_int(state);
    return iter;
}

} // namespace

kt_obj_t kt_obj_dict_getiter_kind(kt_obj_t dict, kt_obj_iter_buf_t *iter_buf, kt_dict_view_kind_t kind) {
    return iterate(dict, iter_buf, kind, false);
}
