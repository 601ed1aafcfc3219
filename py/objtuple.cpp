// Tuples (provisional core).

#include "py/objtuple.h"

#include <cstring>

#include "py/misc.h"
#include "py/print.h"

namespace {

kt_obj_tuple_t *tuple_obj(kt_obj_t o) { return (kt_obj_tuple_t *)KT_OBJ_TO_PTR(o); }

void tuple_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_obj_tuple_t *t = tuple_obj(self);
    if (kind == PRINT_JSON) {
        kt_obj_print_sequence(print, "[", "]", t->len, t->items, kind);
    } else {
        kt_obj_print_sequence(print, "(", t->len == 1 ? ",)" : ")", t->len, t->items, PRINT_REPR);
    }
}

kt_obj_t tuple_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_obj_tuple_t *t = tuple_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(t->len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)t->len);
        case KT_UNARY_OP_HASH: {
            kt_uint_t h = (kt_uint_t)t->len;
            for (size_t i = 0; i < t->len; ++i) {
                h = h * 1000003u ^ (kt_uint_t)kt_obj_small_int_value(kt_obj_hash(t->items[i]));
            }
            return kt_obj_new_small_int((kt_int_t)(h >> 1));
        }
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t tuple_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op != KT_BINARY_OP_EQUAL || !kt_obj_is_exact_type(rhs, &kt_type_tuple)) {
        return KT_OBJ_NULL;
    }
    kt_obj_tuple_t *a = tuple_obj(lhs), *b = tuple_obj(rhs);
    if (a->len != b->len) {
        return kt_const_false;
    }
    for (size_t i = 0; i < a->len; ++i) {
        if (!kt_obj_equal(a->items[i], b->items[i])) {
            return kt_const_false;
        }
    }
    return kt_const_true;
}

kt_obj_t tuple_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    if (value != KT_OBJ_SENTINEL) {
        return KT_OBJ_NULL;
    }
    kt_obj_tuple_t *t = tuple_obj(self);
    return t->items[kt_get_index(&kt_type_tuple, t->len, index, false)];
}

kt_obj_t tuple_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    kt_obj_tuple_t *t = tuple_obj(it->buf[0]);
    size_t i = (size_t)kt_obj_small_int_value(it->buf[1]);
    if (i >= t->len) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)(i + 1));
    return t->items[i];
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_tuple_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         tuple_it_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_tuple, KT_QSTR_tuple, KT_TYPE_FLAG_JSON, print, tuple_print, unary_op,
                         tuple_unary_op, binary_op, tuple_binary_op, subscr, tuple_subscr, iter,
                         kt_obj_tuple_getiter);

constinit const kt_obj_tuple_t kt_const_empty_tuple_obj = {{&kt_type_tuple}, 0, {}};

kt_obj_tuple_t *kt_obj_new_tuple_maybe(size_t n, const kt_obj_t *items) {
    kt_obj_tuple_t *t = (kt_obj_tuple_t *)m_malloc_maybe(sizeof(kt_obj_tuple_t) + n * sizeof(kt_obj_t));
    if (t != nullptr) {
        t->base.type = &kt_type_tuple;
        t->len = n;
        if (items != nullptr) {
            std::memcpy(t->items, items, n * sizeof(kt_obj_t));
        }
    }
    return t;
}

kt_obj_t kt_obj_new_tuple(size_t n, const kt_obj_t *items) {
    if (n == 0) {
        return kt_const_empty_tuple;
    }
    kt_obj_tuple_t *t = kt_obj_malloc_var(kt_obj_tuple_t, kt_obj_t, n, &kt_type_tuple);
    t->len = n;
    if (items != nullptr) {
        std::memcpy(t->items, items, n * sizeof(kt_obj_t));
    }
    return KT_OBJ_FROM_PTR(t);
}

void kt_obj_tuple_get(kt_obj_t self, size_t *len, kt_obj_t **items) {
    kt_obj_tuple_t *t = tuple_obj(self);
    *len = t->len;
    *items = t->items;
}

kt_obj_t kt_obj_tuple_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    if (iter_buf == nullptr) {
        iter_buf = kt_obj_malloc(kt_obj_iter_buf_t, &kt_type_tuple_iterator);
    }
    iter_buf->base.type = &kt_type_tuple_iterator;
    iter_buf->buf[0] = self;
    iter_buf->buf[1] = kt_obj_new_small_int(0);
    return KT_OBJ_FROM_PTR(iter_buf);
}

void kt_obj_print_sequence(const kt_print_t *print, const char *open, const char *close, size_t n,
                           const kt_obj_t *items, kt_print_kind_t kind) {
    const char *sep = ", ";
    if (kind == PRINT_JSON) {
        sep = ((const kt_print_ext_t *)print)->item_separator;
    }
    kt_print_str(print, open);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            kt_print_str(print, sep);
        }
        kt_obj_print_helper(print, items[i], kind);
    }
    kt_print_str(print, close);
}
