// range objects over machine integers.
#pragma once

#include "py/obj.h"

struct kt_obj_range_t {
    kt_obj_base_t base;
    kt_int_t start;
    kt_int_t stop;
    kt_int_t step;
};

extern const kt_obj_type_t kt_type_range;

kt_obj_t kt_obj_new_range(kt_int_t start, kt_int_t stop, kt_int_t step);
// The number of items, computed without overflow.
int64_t kt_obj_range_len(const kt_obj_range_t *r);
