// Dict iteration and the live views items(), keys() and values().

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/reprguard.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

struct dict_view_t {
    kt_obj_base_t base;
    kt_obj_t dict;
    kt_dict_view_kind_t kind;
};

const dict_view_t *view_obj(kt_obj_t o) { return (const dict_view_t *)KT_OBJ_TO_PTR(o); }

// The iterator in the caller's buffer: the dict, the next slot, and the kind together with the
// size the dict had when the iteration began (a dict that grows or shrinks meanwhile may move
// or skip entries, so that is refused as CPython refuses it).
constexpr kt_int_t kind_bits = 2;

kt_obj_t dict_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    kt_obj_dict_t *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(it->buf[0]);
    kt_int_t kind_and_size = kt_obj_small_int_value(it->buf[2]);
    if (dict->map.used != (size_t)(kind_and_size >> kind_bits)) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("dictionary changed size during iteration"));
    }
    size_t cur = (size_t)kt_obj_small_int_value(it->buf[1]);
    kt_map_elem_t *e = kt_dict_iter_next(dict, &cur);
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

const char *const view_names[] = {"dict_items", "dict_keys", "dict_values"};

void view_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const dict_view_t *v = view_obj(self);
    kt_repr_guard_t guard;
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
            return v->kind == KT_DICT_VIEW_VALUES ? kt_small_int_from_word((kt_uint_t)self >> 2) : KT_OBJ_NULL;
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t view_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    const dict_view_t *v = view_obj(lhs);
    if (op != KT_BINARY_OP_CONTAINS || v->kind != KT_DICT_VIEW_KEYS) {
        return KT_OBJ_NULL;
    }
    return kt_obj_new_bool(kt_map_lookup(kt_obj_dict_get_map(v->dict), rhs, KT_MAP_LOOKUP) != nullptr);
}

kt_obj_t view_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    const dict_view_t *v = view_obj(self);
    return kt_obj_dict_getiter_kind(v->dict, iter_buf, v->kind);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_dict_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, dict_it_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_dict_view, KT_QSTR_dict_view, KT_TYPE_FLAG_NONE, print, view_print, unary_op,
                         view_unary_op, binary_op, view_binary_op, iter, view_getiter);

kt_obj_t kt_obj_new_dict_view(kt_obj_t dict, kt_dict_view_kind_t kind) {
    dict_view_t *v = kt_obj_malloc(dict_view_t, &kt_type_dict_view);
    v->dict = KT_OBJ_FROM_PTR(kt_obj_dict_self(dict));
    v->kind = kind;
    return KT_OBJ_FROM_PTR(v);
}

kt_obj_t kt_obj_dict_getiter_kind(kt_obj_t dict, kt_obj_iter_buf_t *iter_buf, kt_dict_view_kind_t kind) {
    kt_obj_dict_t *self = kt_obj_dict_self(dict);
    kt_obj_t iter = kt_obj_index_iter_init(&kt_type_dict_iterator, iter_buf, KT_OBJ_FROM_PTR(self), 0);
    kt_int_t kind_and_size = (kt_int_t)kind | (kt_int_t)(self->map.used << kind_bits);
    ((kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(iter))->buf[2] = kt_obj_new_small_int(kind_and_size);
    return iter;
}
