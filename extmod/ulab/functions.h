// The function objects of the package, defined in the file of their kind and listed by the
// module tables; the array methods share the reductions and sorting.
#pragma once

#include "py/objfun.h"

// create.cpp
extern const kt_obj_fun_builtin_var_t ulab_zeros_obj, ulab_ones_obj, ulab_empty_obj, ulab_full_obj, ulab_zeros_like_obj,
    ulab_ones_like_obj, ulab_empty_like_obj, ulab_full_like_obj, ulab_eye_obj, ulab_arange_obj, ulab_linspace_obj,
    ulab_logspace_obj, ulab_frombuffer_obj, ulab_concatenate_obj, ulab_diag_obj, ulab_asarray_obj;

// reduce.cpp
extern const kt_obj_fun_builtin_var_t ulab_sum_obj, ulab_mean_obj, ulab_std_obj, ulab_min_obj, ulab_max_obj,
    ulab_argmin_obj, ulab_argmax_obj, ulab_any_obj, ulab_all_obj, ulab_median_obj, ulab_cumsum_obj, ulab_diff_obj;

// sort.cpp
extern const kt_obj_fun_builtin_var_t ulab_sort_obj, ulab_sort_method_obj, ulab_argsort_obj;
// The type here must match the object the defining file creates. Giving unique an optional
// argument therefore also means moving its name to the var declaration above.
extern const kt_obj_fun_builtin_fixed_t ulab_unique_obj;

// numerical.cpp
extern const kt_obj_fun_builtin_var_t ulab_clip_obj, ulab_where_obj, ulab_interp_obj, ulab_trapz_obj, ulab_roll_obj,
    ulab_flip_obj;
// These take a set number of arguments and so have a different object type from the group above. A
// const object is local to its file in C++ unless an extern declaration precedes it, so the
// defining file has to see one before the definition.
extern const kt_obj_fun_builtin_fixed_t ulab_maximum_obj, ulab_minimum_obj, ulab_equal_obj, ulab_not_equal_obj,
    ulab_dot_obj, ulab_cross_obj, ulab_convolve_obj, ulab_polyval_obj, ulab_polyfit_obj, ulab_isfinite_obj,
    ulab_isinf_obj, ulab_isnan_obj, ulab_nonzero_obj;

// ufunc.cpp
extern const kt_obj_fun_builtin_fixed_t ulab_sin_obj, ulab_cos_obj, ulab_tan_obj, ulab_arcsin_obj, ulab_arccos_obj,
    ulab_arctan_obj, ulab_sinh_obj, ulab_cosh_obj, ulab_tanh_obj, ulab_arcsinh_obj, ulab_arccosh_obj,
    ulab_arctanh_obj, ulab_exp_obj, ulab_expm1_obj, ulab_log_obj, ulab_log10_obj, ulab_log2_obj, ulab_log1p_obj,
    ulab_sqrt_obj, ulab_floor_obj, ulab_ceil_obj, ulab_trunc_obj, ulab_degrees_obj, ulab_radians_obj,
    ulab_arctan2_obj, ulab_absolute_obj;
// The two ufunc entries whose argument count may vary; they are declared apart because one
// declaration cannot mix the two object types.
extern const kt_obj_fun_builtin_var_t ulab_around_obj, ulab_vectorize_obj;
