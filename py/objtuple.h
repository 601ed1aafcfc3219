// Tuples, and the tuple slots that named tuples and attribute tuples share.
#pragma once

#include "py/obj.h"

struct kt_obj_tuple_t {
    kt_obj_base_t base;
    size_t len;
    kt_obj_t items[];
};

// A constant tuple of N items (C++ lets only GCC initialise the flexible array).
template <size_t N>
struct kt_obj_tuple_with_items_t {
    kt_obj_base_t base;
    size_t len;
    kt_obj_t items[N];
};
static_assert(offsetof(kt_obj_tuple_with_items_t<1>, items) == offsetof(kt_obj_tuple_t, items));

extern const kt_obj_tuple_t kt_const_empty_tuple_obj;
#define kt_const_empty_tuple (KT_ROM_PTR(&kt_const_empty_tuple_obj))
extern kt_obj_dict_t kt_tuple_locals_dict;

// The empty-tuple constant for n = 0; items may be null (the caller fills them).
kt_obj_t kt_obj_new_tuple(size_t n, const kt_obj_t *items);
// nullptr when memory runs out (used where raising is not allowed).
kt_obj_tuple_t *kt_obj_new_tuple_maybe(size_t n, const kt_obj_t *items);
void kt_obj_tuple_get(kt_obj_t self, size_t *len, kt_obj_t **items);
kt_obj_t kt_obj_tuple_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf);

// Slots shared with named tuples and attribute tuples.
kt_obj_t kt_obj_tuple_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args);
void kt_obj_tuple_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
kt_obj_t kt_obj_tuple_unary_op(kt_unary_op_t op, kt_obj_t self);
kt_obj_t kt_obj_tuple_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
kt_obj_t kt_obj_tuple_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value);

// Prints the items between open and close, separated by ", " (or the JSON item separator),
// each in the given kind.
void kt_obj_print_sequence(const kt_print_t *print, const char *open, const char *close, size_t n,
                           const kt_obj_t *items, kt_print_kind_t kind);

// ---- Attribute tuples: small records whose items are also reachable by field name ------------
// The item after the counted ones points to the array of field-name qstrs.

extern const kt_obj_type_t kt_type_attrtuple;
kt_obj_t kt_obj_new_attrtuple(const qstr *fields, size_t n, const kt_obj_t *items);
// "(name=value, ...)" for the fields of o.
void kt_obj_attrtuple_print_helper(const kt_print_t *print, const qstr *fields, kt_obj_tuple_t *o);
