// Tuples: construction, hashing, operators, subscripts, iteration in the caller's buffer and
// printing.

#include "py/objtuple.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

// Implements immutable sequences whose items are stored inline after a length. Methods and
// operators that may receive a subclass instance first pass it through as_tuple, then read the
// record directly with tuple_obj, which checks nothing. Results are built by kt_obj_new_tuple,
// either from an item array or left unfilled and then written in place before being returned. Zero
// items give one shared constant, so that object must never be written to. KT_OBJ_NULL from an
// operator means the operation is not supported for these operands.
kt_obj_tuple_t *tuple_obj(kt_obj_t o) { return (kt_obj_tuple_t *)KT_OBJ_TO_PTR(o); }

// o as a tuple record (a tuple, named tuple or attribute tuple, or the native tuple of an
// instance of a tuple subclass), or KT_OBJ_NULL.
kt_obj_t as_tuple(kt_obj_t o) {
    if (!kt_obj_is_obj(o)) {
        return KT_OBJ_NULL;
    }
    const kt_obj_type_t *t = kt_obj_get_type(o);
    // Types are recognised by their iter slot, not by name: whatever iterates with
    // kt_obj_tuple_getiter must have the layout of kt_obj_tuple_t. The flag test comes first to
    // rule out types that iterate another way, such as the iterator below with
    // KT_TYPE_FLAG_ITER_NEXT.
    if (KT_OBJ_TYPE_HAS_SLOT(t, iter) && !(t->flags & KT_TYPE_FLAG_ITER_MASK) &&
        KT_OBJ_TYPE_GET_SLOT(t, iter) == kt_obj_tuple_getiter) {
        return o;
    }
    return kt_obj_cast_to_native_base(o, &kt_type_tuple);
}

// The length is unknown beforehand, so items gather in a scratch array that doubles when full:
// five items take it from 4 to 8 slots. An iterable with no items yields the shared empty tuple.
kt_obj_t tuple_from_iterable(kt_obj_t iterable) {
    size_t alloc = 4, len = 0;
    kt_obj_t *items = m_new(kt_obj_t, alloc);
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (len == alloc) {
            items = m_renew(kt_obj_t, items, alloc, alloc * 2);
            alloc *= 2;
        }
        items[len++] = item;
    }
    kt_obj_t t = kt_obj_new_tuple(len, items);
    // The tuple has its own copy by now. The size given is alloc, the slots reserved, not len.
    m_del(kt_obj_t, items, alloc);
    return t;
}

// The iterator is the buffer itself: buf[0] holds the tuple and buf[1] the next index as a small
// int. At the end the index is left alone, so further calls keep returning KT_OBJ_NULL.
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

// The tuple a method was called on (the native tuple of a subclass instance included).
kt_obj_t tuple_self(kt_obj_t o) {
    kt_obj_t t = as_tuple(o);
    // Reached only when as_tuple found no tuple; the call is made for the error it raises.
    return t != KT_OBJ_NULL ? t : kt_obj_cast_to_native_base_or_raise(o, &kt_type_tuple);
}

kt_obj_t tuple_count(kt_obj_t self, kt_obj_t value) { return kt_seq_count_obj(tuple_self(self), value); }
KT_DEFINE_CONST_FUN_OBJ_2(tuple_count_obj, tuple_count);

kt_obj_t tuple_index(size_t n_args, const kt_obj_t *args) {
    // args is const, so the arguments are copied to put the native tuple in place of self. Absent
    // start and end become KT_OBJ_NULL, and n_args still tells how many were given.
    kt_obj_t a[4] = {tuple_self(args[0]), args[1], n_args > 2 ? args[2] : KT_OBJ_NULL,
                     n_args > 3 ? args[3] : KT_OBJ_NULL};
    return kt_seq_index_obj(n_args, a);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(tuple_index_obj, 2, 4, tuple_index);

KT_CONSTINIT const kt_rom_map_elem_t tuple_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&tuple_count_obj)},
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&tuple_index_obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_tuple_locals_dict, tuple_locals_table);

KT_DEFINE_CONST_OBJ_TYPE(kt_type_tuple_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         tuple_it_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_tuple, KT_QSTR_tuple, KT_TYPE_FLAG_JSON, make_new, kt_obj_tuple_make_new, print,
                         kt_obj_tuple_print, unary_op, kt_obj_tuple_unary_op, binary_op, kt_obj_tuple_binary_op,
                         subscr, kt_obj_tuple_subscr, iter, kt_obj_tuple_getiter, locals_dict, &kt_tuple_locals_dict);

constinit const kt_obj_tuple_t kt_const_empty_tuple_obj = {{&kt_type_tuple}, 0, {}};

kt_obj_t kt_obj_tuple_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    if (n_args == 0) {
        return kt_const_empty_tuple;
    }
    // A tuple cannot change, so it can stand for its own copy. The test is exact: a named tuple or
    // subclass instance goes through iteration and comes out as a plain tuple.
    if (kt_obj_is_exact_type(args[0], &kt_type_tuple)) {
        return args[0];
    }
    return tuple_from_iterable(args[0]);
}

void kt_obj_tuple_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_obj_tuple_t *t = tuple_obj(self);
    if (kind == PRINT_JSON) {
        kt_obj_print_sequence(print, "[", "]", t->len, t->items, kind);
    } else {
        // Items print as repr even under str(). A single item needs the trailing comma, so (1,) is
        // not read as a parenthesised 1.
        kt_obj_print_sequence(print, "(", t->len == 1 ? ",)" : ")", t->len, t->items, PRINT_REPR);
    }
}

kt_obj_t kt_obj_tuple_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_obj_tuple_t *t = tuple_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(t->len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)t->len);
        case KT_UNARY_OP_HASH: {
            // Each item's hash is mixed in with a multiply and a rotation, so the order of the
            // items counts: keys such as (x, y), (y, x) and (x + 1, y - 1) do not all meet.
            kt_uint_t h = (kt_uint_t)(uintptr_t)&kt_const_empty_tuple_obj;
            for (size_t i = 0; i < t->len; ++i) {
                // An item's hash is read as a small int without a check. The tuple's own hash is
                // returned in that form too, which lets tuples nest as items.
                h += (kt_uint_t)kt_obj_small_int_value(kt_unary_op(KT_UNARY_OP_HASH, t->items[i])) * 0x85EBCA77u;
                h = ((h << 13) | (h >> 19)) * 0x9E3779B1u;
            }
            return kt_small_int_from_word(h + (kt_uint_t)t->len);
        }
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t kt_obj_tuple_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    // The tuple must be on the left in every case, KT_BINARY_OP_REVERSE_MULTIPLY included.
    lhs = as_tuple(lhs);
    if (lhs == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    switch (op) {
        case KT_BINARY_OP_ADD:
        case KT_BINARY_OP_INPLACE_ADD: {
            rhs = as_tuple(rhs);
            if (rhs == KT_OBJ_NULL) {
                return KT_OBJ_NULL;
            }
            kt_obj_tuple_t *a = tuple_obj(lhs), *b = tuple_obj(rhs);
            kt_obj_t r = kt_obj_new_tuple(a->len + b->len, nullptr);
            // The shared empty tuple is constant and has no item slots, so nothing is copied into
            // it.
            if (r != kt_const_empty_tuple) {
                std::memcpy(tuple_obj(r)->items, a->items, a->len * sizeof(kt_obj_t));
                std::memcpy(tuple_obj(r)->items + a->len, b->items, b->len * sizeof(kt_obj_t));
            }
            return r;
        }
        case KT_BINARY_OP_MULTIPLY:
        case KT_BINARY_OP_INPLACE_MULTIPLY:
        case KT_BINARY_OP_REVERSE_MULTIPLY: {
            kt_int_t times;
            if (!kt_obj_get_int_maybe(rhs, &times)) {
                return KT_OBJ_NULL;
            }
            kt_obj_tuple_t *a = tuple_obj(lhs);
            size_t n = kt_seq_multiply_len(a->len, times);
            kt_obj_t r = kt_obj_new_tuple(n, nullptr);
            // (1, 2) * 3 has n = 6 and is filled; with n = 0, r is the shared empty tuple and
            // times is never cast to unsigned.
            if (n != 0) {
                kt_seq_multiply(a->items, sizeof(kt_obj_t), a->len, (size_t)times, tuple_obj(r)->items);
            }
            return r;
        }
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_MORE_EQUAL: {
            rhs = as_tuple(rhs);
            if (rhs == KT_OBJ_NULL) {
                // Equality with something that is not a tuple has an answer, False; an ordering
                // has none and is left unsupported.
                return op == KT_BINARY_OP_EQUAL ? kt_const_false : KT_OBJ_NULL;
            }
            return kt_obj_new_bool(kt_seq_cmp_objs(op, lhs, rhs));
        }
        case KT_BINARY_OP_CONTAINS:
            // The search gives an index, so a match on the first item is 0 and must count as
            // found.
            return kt_obj_new_bool(kt_seq_find_obj(lhs, rhs, 0, tuple_obj(lhs)->len) >= 0);
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t kt_obj_tuple_subscr(kt_obj_t self_in, kt_obj_t index, kt_obj_t value) {
    // KT_OBJ_SENTINEL marks a load; any other value asks for a store or delete, which tuples
    // refuse.
    if (value != KT_OBJ_SENTINEL) {
        return KT_OBJ_NULL;
    }
    kt_obj_t self = as_tuple(self_in);
    if (self == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    kt_obj_tuple_t *t = tuple_obj(self);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_bound_slice_t s;
        kt_seq_get_fast_slice_indexes(t->len, index, &s);
        size_t n = kt_seq_slice_count(&s);
        kt_obj_t r = kt_obj_new_tuple(n, nullptr);
        if (n != 0) {
            kt_seq_gather(t->items, sizeof(kt_obj_t), &s, tuple_obj(r)->items);
        }
        return r;
    }
    return t->items[kt_get_index(kt_obj_get_type(self), t->len, index, false)];
}

// Unlike kt_obj_new_tuple, this returns nullptr when memory runs out, and n = 0 gets a record of
// its own instead of the shared one.
kt_obj_tuple_t *kt_obj_new_tuple_maybe(size_t n, const kt_obj_t *items) {
    kt_obj_tuple_t *t = (kt_obj_tuple_t *)m_malloc_maybe(m_size_add(sizeof(kt_obj_tuple_t), m_size_mul(n, sizeof(kt_obj_t))));
    if (t != nullptr) {
        t->base.type = &kt_type_tuple;
        t->len = n;
        if (items != nullptr) {
            std::memcpy(t->items, items, n * sizeof(kt_obj_t));
        }
    }
    return t;
}

// With items null the slots are left unset, and the caller must fill all n before the tuple is
// used.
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

// The pointer handed out leads into the tuple itself, not to a copy. self must already be a tuple
// record, as its type is not checked.
void kt_obj_tuple_get(kt_obj_t self, size_t *len, kt_obj_t **items) {
    kt_obj_tuple_t *t = tuple_obj(self);
    *len = t->len;
    *items = t->items;
}

// The address of this function is also the mark as_tuple looks for, so a type with another layout
// must not use it as its iter.
kt_obj_t kt_obj_tuple_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    return kt_obj_index_iter_init(&kt_type_tuple_iterator, iter_buf, self, 0);
}

void kt_obj_print_sequence(const kt_print_t *print, const char *open, const char *close, size_t n,
                           const kt_obj_t *items, kt_print_kind_t kind) {
    const char *sep = ", ";
    if (kind == PRINT_JSON) {
        // For PRINT_JSON, print must be the base of a kt_print_ext_t, since the cast is unchecked
        // and the separator is read from it.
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
