// range objects: start, stop and step are integers of any size.
#pragma once

#include "py/obj.h"

struct kt_obj_range_t {
    kt_obj_base_t base;
    kt_obj_t start; // int objects (small or big)
    kt_obj_t stop;
    kt_obj_t step; // never 0
};

extern const kt_obj_type_t kt_type_range;

kt_obj_t kt_obj_new_range(kt_obj_t start, kt_obj_t stop, kt_obj_t step);
// The number of items, as an int object.
kt_obj_t kt_obj_range_len(const kt_obj_range_t *r);
