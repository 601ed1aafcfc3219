// collections.deque: a fixed-capacity ring of maxlen + 1 slots. A full deque drops the item at
// the other end, or with the overflow flag refuses the new one with IndexError.

#include "py/objdeque.h"

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

struct deque_t {
    kt_obj_base_t base;
    size_t alloc; // maxlen + 1
    size_t i_get;
    size_t i_put;
    kt_uint_t flags;
    kt_uint_t changes; // counts appends and pops, so an iterator notices them
    kt_obj_t *items;
};

#define DEQUE_FLAG_CHECK_OVERFLOW (1)

deque_t *deque_self(kt_obj_t o) { return (deque_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(o, &kt_type_deque)); }

size_t deque_len(const deque_t *d) { return (d->i_put + d->alloc - d->i_get) % d->alloc; }

KT_NORETURN void raise_full() { kt_raise_IndexError(KT_ERROR_TEXT("full")); }
KT_NORETURN void raise_empty() { kt_raise_IndexError(KT_ERROR_TEXT("empty")); }

void deque_append(deque_t *d, kt_obj_t item) {
    ++d->changes;
    size_t next = (d->i_put + 1) % d->alloc;
    if (next == d->i_get) {
        if (d->flags & DEQUE_FLAG_CHECK_OVERFLOW) {
            raise_full();
        }
        d->items[d->i_get] = KT_OBJ_NULL;
        d->i_get = (d->i_get + 1) % d->alloc;
    }
    d->items[d->i_put] = item;
    d->i_put = next;
}

void deque_appendleft(deque_t *d, kt_obj_t item) {
    ++d->changes;
    size_t prev = (d->i_get + d->alloc - 1) % d->alloc;
    if (prev == d->i_put) {
        if (d->flags & DEQUE_FLAG_CHECK_OVERFLOW) {
            raise_full();
        }
        d->i_put = (d->i_put + d->alloc - 1) % d->alloc;
        d->items[d->i_put] = KT_OBJ_NULL;
    }
    d->items[prev] = item;
    d->i_get = prev;
}

void deque_extend(deque_t *d, kt_obj_t iterable) {
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        deque_append(d, item);
    }
}

// deque(iterable, maxlen[, flags]); maxlen may also come by keyword.
kt_obj_t deque_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_maxlen, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_flags, KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_int_t maxlen = vals[1].u_int;
    if (maxlen < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("maxlen must be non-negative"));
    }
    deque_t *d = kt_obj_malloc(deque_t, &kt_type_deque);
    d->alloc = (size_t)maxlen + 1;
    d->i_get = d->i_put = 0;
    d->changes = 0;
    d->flags = (kt_uint_t)vals[2].u_int;
    d->items = m_new(kt_obj_t, d->alloc);
    deque_extend(d, vals[0].u_obj);
    return KT_OBJ_FROM_PTR(d);
}

kt_obj_t deque_unary_op(kt_unary_op_t op, kt_obj_t self) {
    deque_t *d = (deque_t *)KT_OBJ_TO_PTR(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(deque_len(d) != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)deque_len(d));
        default:
            return KT_OBJ_NULL;
    }
}

// Items counted from the left end; the index is checked against the length.
kt_obj_t deque_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    deque_t *d = deque_self(self);
    size_t i = kt_get_index(&kt_type_deque, deque_len(d), index, false);
    size_t slot = (d->i_get + i) % d->alloc;
    if (value == KT_OBJ_SENTINEL) {
        return d->items[slot];
    }
    d->items[slot] = value;
    return kt_const_none;
}

kt_obj_t changes_word(const deque_t *d) { return kt_obj_new_small_int((kt_int_t)(d->changes & 0x3fffffff)); }

// The iterator in the caller's buffer: the deque, the next ring slot and the deque's change
// count when iteration began (a deque with maxlen appended to inside the loop never ends).
kt_obj_t deque_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    deque_t *d = (deque_t *)KT_OBJ_TO_PTR(it->buf[0]);
    if (it->buf[2] != changes_word(d)) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("deque mutated during iteration"));
    }
    size_t slot = (size_t)kt_obj_small_int_value(it->buf[1]);
    if (slot == d->i_put) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)((slot + 1) % d->alloc));
    return d->items[slot];
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_deque_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, deque_it_iternext);

namespace {

kt_obj_t deque_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    const deque_t *d = (const deque_t *)KT_OBJ_TO_PTR(self);
    kt_obj_t iter = kt_obj_index_iter_init(&kt_type_deque_iterator, iter_buf, self, d->i_get);
    ((kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(iter))->buf[2] = changes_word(d);
    return iter;
}

kt_obj_t deque_append_method(kt_obj_t self, kt_obj_t item) {
    deque_append(deque_self(self), item);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_append_obj, deque_append_method);

kt_obj_t deque_appendleft_method(kt_obj_t self, kt_obj_t item) {
    deque_appendleft(deque_self(self), item);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_appendleft_obj, deque_appendleft_method);

kt_obj_t deque_extend_method(kt_obj_t self, kt_obj_t iterable) {
    deque_extend(deque_self(self), iterable);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_extend_obj, deque_extend_method);

kt_obj_t deque_pop(kt_obj_t self) {
    deque_t *d = deque_self(self);
    if (d->i_get == d->i_put) {
        raise_empty();
    }
    ++d->changes;
    d->i_put = (d->i_put + d->alloc - 1) % d->alloc;
    kt_obj_t item = d->items[d->i_put];
    d->items[d->i_put] = KT_OBJ_NULL;
    return item;
}
KT_DEFINE_CONST_FUN_OBJ_1(deque_pop_obj, deque_pop);

kt_obj_t deque_popleft(kt_obj_t self) {
    deque_t *d = deque_self(self);
    if (d->i_get == d->i_put) {
        raise_empty();
    }
    ++d->changes;
    kt_obj_t item = d->items[d->i_get];
    d->items[d->i_get] = KT_OBJ_NULL;
    d->i_get = (d->i_get + 1) % d->alloc;
    return item;
}
KT_DEFINE_CONST_FUN_OBJ_1(deque_popleft_obj, deque_popleft);

KT_CONSTINIT const kt_rom_map_elem_t deque_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_PTR(&deque_append_obj)},
    {KT_ROM_QSTR(KT_QSTR_appendleft), KT_ROM_PTR(&deque_appendleft_obj)},
    {KT_ROM_QSTR(KT_QSTR_extend), KT_ROM_PTR(&deque_extend_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&deque_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_popleft), KT_ROM_PTR(&deque_popleft_obj)},
};
KT_DEFINE_CONST_DICT(deque_locals_dict, deque_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_deque, KT_QSTR_deque, KT_TYPE_FLAG_NONE, make_new, deque_make_new, unary_op,
                         deque_unary_op, subscr, deque_subscr, iter, deque_getiter, locals_dict, &deque_locals_dict);
