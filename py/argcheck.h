// Argument checking for native functions: counts against a signature word, positional and
// keyword arguments against a table of descriptions, and the range and type validators
// that every module binding uses. Every failure raises; the messages name the argument.
#pragma once

#include "py/map.h"
#include "py/obj.h"

// Kinds (low byte of flags) and flags of an argument description.
#define KT_ARG_BOOL (0x001)
#define KT_ARG_INT (0x002)
#define KT_ARG_OBJ (0x003)
#define KT_ARG_KIND_MASK (0x0ff)
#define KT_ARG_REQUIRED (0x100)
#define KT_ARG_KW_ONLY (0x200)

// A parsed value: for KT_ARG_BOOL only the first byte is written.
union kt_arg_val_t {
    bool u_bool;
    kt_int_t u_int;
    kt_obj_t u_obj;
};
static_assert(sizeof(kt_arg_val_t) == 4);

struct kt_arg_t {
    uint16_t qst;
    uint16_t flags;
    kt_arg_val_t defval; // used unchanged when the argument is absent
};

void kt_arg_check_num_sig(size_t n_args, size_t n_kw, uint32_t sig);
void kt_arg_parse_all(size_t n_pos, const kt_obj_t *pos, kt_map_t *kws, size_t n_allowed, const kt_arg_t *allowed,
                      kt_arg_val_t *out_vals);
// The n_kw name/value pairs follow the n_pos positionals in args.
void kt_arg_parse_all_kw_array(size_t n_pos, size_t n_kw, const kt_obj_t *args, size_t n_allowed,
                               const kt_arg_t *allowed, kt_arg_val_t *out_vals);

// ---- Validators: each returns its value when valid, else raises ----

kt_int_t kt_arg_validate_int_min(kt_int_t i, kt_int_t min, qstr arg_name);
kt_int_t kt_arg_validate_int_range(kt_int_t i, kt_int_t min, kt_int_t max, qstr arg_name);
kt_int_t kt_arg_validate_index_range(kt_int_t index, kt_int_t min, kt_int_t max, qstr arg_name);
size_t kt_arg_validate_length(size_t length, size_t required, qstr arg_name);
size_t kt_arg_validate_length_min(size_t length, size_t min, qstr arg_name);
size_t kt_arg_validate_length_max(size_t length, size_t max, qstr arg_name);
size_t kt_arg_validate_length_range(size_t length, size_t min, size_t max, qstr arg_name);
kt_obj_t kt_arg_validate_type(kt_obj_t obj, const kt_obj_type_t *type, qstr arg_name);
kt_obj_t kt_arg_validate_type_or_none(kt_obj_t obj, const kt_obj_type_t *type, qstr arg_name);
kt_int_t kt_arg_validate_type_int(kt_obj_t obj, qstr arg_name);
kt_float_t kt_arg_validate_type_float(kt_obj_t obj, qstr arg_name);
// NaN is rejected: it would pass both bounds and reach conversions that assume a number.
kt_float_t kt_arg_validate_float_range(kt_float_t f, kt_int_t min, kt_int_t max, qstr arg_name);
kt_float_t kt_arg_validate_obj_float_range(kt_obj_t obj, kt_int_t min, kt_int_t max, qstr arg_name);
kt_float_t kt_arg_validate_obj_float_non_negative(kt_obj_t obj, kt_float_t default_for_null, qstr arg_name);

KT_NORETURN void kt_arg_error_invalid(qstr arg_name);
KT_NORETURN void kt_arg_error_unimpl_kw();
