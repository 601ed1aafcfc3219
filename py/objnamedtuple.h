// Named tuple types: a full type record followed by the field names.
#pragma once

#include "py/obj.h"

struct kt_obj_namedtuple_type_t {
    kt_obj_full_type_t base;
    size_t n_fields;
    qstr fields[];
};

// A named tuple type with room for n_fields names (the caller fills fields and the name).
kt_obj_namedtuple_type_t *kt_obj_new_namedtuple_base(size_t n_fields, const kt_obj_t *fields);
kt_obj_t kt_obj_new_namedtuple_type(qstr name, size_t n_fields, const kt_obj_t *fields);

extern const struct kt_obj_fun_builtin_var_t kt_collections_namedtuple_obj;
