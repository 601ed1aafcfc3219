// Tuples (a provisional core: construction, access, equality, hashing, printing, iteration).
#pragma once

#include "py/obj.h"

struct kt_obj_tuple_t {
    kt_obj_base_t base;
    size_t len;
    kt_obj_t items[];
};

extern const kt_obj_tuple_t kt_const_empty_tuple_obj;
#define kt_const_empty_tuple (KT_ROM_PTR(&kt_const_empty_tuple_obj))

kt_obj_t kt_obj_new_tuple(size_t n, const kt_obj_t *items);
// nullptr when memory runs out (used where raising is not allowed).
kt_obj_tuple_t *kt_obj_new_tuple_maybe(size_t n, const kt_obj_t *items);
void kt_obj_tuple_get(kt_obj_t self, size_t *len, kt_obj_t **items);
kt_obj_t kt_obj_tuple_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf);
// Prints the items between open and close, separated by ", ", each in the given kind.
void kt_obj_print_sequence(const kt_print_t *print, const char *open, const char *close, size_t n,
                           const kt_obj_t *items, kt_print_kind_t kind);
