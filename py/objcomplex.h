// Complex numbers: a pair of single-precision floats on the heap. A provisional core
// (construction, access, printing, equality) until the number types are complete.
#pragma once

#include "py/obj.h"

struct kt_obj_complex_t {
    kt_obj_base_t base;
    kt_float_t real;
    kt_float_t imag;
};

extern const kt_obj_type_t kt_type_complex;

kt_obj_t kt_obj_new_complex(kt_float_t real, kt_float_t imag);
