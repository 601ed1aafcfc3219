// The built-in functions and classes that programs need most, until the full built-ins replace
// them (the builtins table refers to these).
#pragma once

#include "py/objfun.h"

// Declares the constant objects through which the builtins table reaches these functions and
// classes. Functions with an exact argument count have the fixed type, and those taking a range or
// keywords have the var type, so each name must stand under the type that its defining macro
// creates.
extern const kt_obj_fun_builtin_fixed_t
    kt_interim_builtin_next_obj,
    kt_interim_builtin_len_obj,
    kt_interim_builtin_repr_obj,
    kt_interim_builtin_abs_obj,
    kt_interim_builtin_hash_obj,
    kt_interim_builtin_id_obj,
    kt_interim_builtin_iter_obj,
    kt_interim_builtin_callable_obj,
    kt_interim_builtin_divmod_obj,
    kt_interim_builtin_setattr_obj,
    kt_interim_builtin_hasattr_obj,
    kt_interim_builtin_globals_obj,
    kt_interim_builtin_locals_obj,
    kt_interim_builtin_all_obj,
    kt_interim_builtin_any_obj,
    kt_interim_builtin_chr_obj,
    kt_interim_builtin_ord_obj,
    kt_interim_builtin_hex_obj,
    kt_interim_builtin_oct_obj,
    kt_interim_builtin_bin_obj;
// The defining sources must include these declarations: a namespace-scope const object in C++ is
// otherwise local to its own source and would not link.
extern const kt_obj_fun_builtin_var_t
    kt_interim_builtin___import___obj,
    kt_interim_builtin_print_obj,
    kt_interim_builtin_pow_obj,
    kt_interim_builtin_round_obj,
    kt_interim_builtin_getattr_obj,
    kt_interim_builtin_sum_obj,
    kt_interim_builtin_max_obj,
    kt_interim_builtin_min_obj,
    kt_interim_builtin_sorted_obj;

// Classes.
extern const kt_obj_type_t kt_interim_enumerate_type;
extern const kt_obj_type_t kt_interim_zip_type;
extern const kt_obj_type_t kt_interim_map_type;
extern const kt_obj_type_t kt_interim_filter_type;
extern const kt_obj_type_t kt_interim_reversed_type;
