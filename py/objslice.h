// Slice objects (start, stop, step; None where omitted) and their normalisation.
#pragma once

#include "py/obj.h"

struct kt_obj_slice_t {
    kt_obj_base_t base;
    kt_obj_t start;
    kt_obj_t stop;
    kt_obj_t step;
};

struct kt_bound_slice_t {
    kt_int_t start;
    kt_int_t stop;
    kt_int_t step;
};

extern const kt_obj_type_t kt_type_slice;

kt_obj_t kt_obj_new_slice(kt_obj_t start, kt_obj_t stop, kt_obj_t step);
// Resolves the slice against a sequence of the given length (ValueError for a zero step).
void kt_obj_slice_indices(kt_obj_t self, kt_int_t length, kt_bound_slice_t *result);
