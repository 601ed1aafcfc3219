// Integer arguments of the math, random and operator modules: the type check, __index__, and
// the few questions asked of values that may be big (sign, bit length, order).
#pragma once

#include <cstddef>

#include "py/obj.h"

// The int value of o (False and True as 0 and 1); TypeError for anything else, floats
// included, as CPython's integer functions do.
kt_obj_t kt_util_int_arg(kt_obj_t o);
// What o.__index__() gives: an int as it is (False and True as 0 and 1, an int subclass's own
// value), or the int its class's __index__ returns; TypeError for anything else.
kt_obj_t kt_util_index(kt_obj_t o);
bool kt_util_is_int(kt_obj_t o);
int kt_util_int_sign(kt_obj_t n);
// Bits of |n|; 0 for 0.
size_t kt_util_int_bit_length(kt_obj_t n);
bool kt_util_int_less(kt_obj_t a, kt_obj_t b);
