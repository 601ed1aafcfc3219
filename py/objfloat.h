// Float objects: single precision inside the object word (see kt_obj_new_float), the float
// operator slots, and the one float-to-integer conversion that never overflows.
#pragma once

#include "py/obj.h"

// The float operation with the left operand already a float value; KT_OBJ_NULL when the right
// operand is not a real number (complex right operands go to the complex operation) or the
// operator is not a float operator.
kt_obj_t kt_obj_float_binary_op(kt_binary_op_t op, kt_float_t lhs_val, kt_obj_t rhs);
// Floor division and modulo with Python's sign rules: *x becomes x // y and *y becomes x % y.
// y must not be 0.
void kt_obj_float_divmod(kt_float_t *x, kt_float_t *y);

// The value of an int, bool or float operand; false for every other class, so that a class
// with its own reflected operator is asked rather than converted.
bool kt_float_operand(kt_obj_t o, kt_float_t *value);

// f truncated toward zero and clamped to the machine word; NaN gives 0. Every conversion of a
// float to a machine integer goes through here, so none of them overflows.
kt_int_t kt_float_to_int_saturated(kt_float_t f);
// The hash of a float value, equal to the hash of an equal int.
kt_obj_t kt_float_hash(kt_float_t f);

// float's methods and its number attributes real and imag.
extern struct kt_obj_dict_t kt_float_locals_dict;
void kt_obj_float_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);
