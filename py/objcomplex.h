// Complex numbers: a pair of single-precision floats on the heap.
#pragma once

#include "py/obj.h"

struct kt_obj_complex_t {
    kt_obj_base_t base;
    kt_float_t real;
    kt_float_t imag;
};

extern const kt_obj_type_t kt_type_complex;

kt_obj_t kt_obj_new_complex(kt_float_t real, kt_float_t imag);

// lhs_real + lhs_imag·j op rhs, where rhs is a complex, an int, a bool or a float; KT_OBJ_NULL
// for any other right operand and for operators complex numbers do not have. The int and float
// slots come here when their right operand is complex.
kt_obj_t kt_obj_complex_binary_op(kt_binary_op_t op, kt_float_t lhs_real, kt_float_t lhs_imag, kt_obj_t rhs);
