// Arithmetic of big ints and floats until the number types carry their own operator slots.
// The runtime asks these after a type's slot declines; once the number slots answer, they are
// never reached and this file goes away.
#pragma once

#include "py/obj.h"

// The float operation with the left operand already a float value; KT_OBJ_NULL when the right
// operand is not a real number or the operator is not a float operator.
kt_obj_t kt_obj_float_binary_op(kt_binary_op_t op, kt_float_t lhs_val, kt_obj_t rhs);
// Floor division and modulo of floats with Python's sign rules (y must not be 0).
void kt_obj_float_divmod(kt_float_t *x, kt_float_t *y);

// An integer object that is never a small int (the promotion target of small-int overflow).
kt_obj_t kt_int_promote(kt_int_t value);

kt_obj_t kt_number_binary_op_interim(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
kt_obj_t kt_number_unary_op_interim(kt_unary_op_t op, kt_obj_t arg);
