// The math module's integer functions (factorial, gcd, lcm, isqrt, comb, perm, prod), which
// work on ints of any size; the float functions and the module table are in modmath.cpp.
#pragma once

#include "py/objfun.h"

extern const kt_obj_fun_builtin_fixed_t math_factorial_obj;
extern const kt_obj_fun_builtin_var_t math_gcd_obj;
extern const kt_obj_fun_builtin_var_t math_lcm_obj;
extern const kt_obj_fun_builtin_fixed_t math_isqrt_obj;
extern const kt_obj_fun_builtin_fixed_t math_comb_obj;
extern const kt_obj_fun_builtin_var_t math_perm_obj;
extern const kt_obj_fun_builtin_var_t math_prod_obj;
