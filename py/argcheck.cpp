// Argument counts, argument-description parsing and the validators.

#include "py/argcheck.h"

#include "py/objexcept.h"
#include "py/objfun.h"

// Unpacks sig: bit 0 says whether keywords are accepted, the next 16 bits hold the maximum count
// and the bits from 17 up hold the minimum. For example 131077 is (1 << 17) | (2 << 1) | 1: one to
// two positionals, keywords allowed.
void kt_arg_check_num_sig(size_t n_args, size_t n_kw, uint32_t sig) {
    size_t n_args_min = sig >> 17;
    size_t n_args_max = (sig >> 1) & 0xffff;
    bool takes_kw = (sig & 1) != 0;
    // Tested before the counts, so an unwanted keyword is reported even when the positional count
    // is wrong too.
    if (n_kw != 0 && !takes_kw) {
        kt_raise_TypeError(KT_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    // A fixed count gets a message naming the exact number, and the return skips the range checks
    // below.
    if (n_args_min == n_args_max) {
        if (n_args != n_args_min) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("function takes %d positional arguments but %d were given"),
                                    (int)n_args_min, (int)n_args);
        }
        return;
    }
    // The message gives the shortfall: with a minimum of 3 and 1 given, it says 2 are missing.
    if (n_args < n_args_min) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("function missing %d required positional arguments"),
                                (int)(n_args_min - n_args));
    }
    if (n_args > n_args_max) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("function expected at most %d arguments, got %d"), (int)n_args_max,
                                (int)n_args);
    }
}

namespace {

KT_NORETURN void raise_extra_positional() {
    kt_raise_TypeError(KT_ERROR_TEXT("extra positional arguments given"));
}

// Stores one supplied argument in the union member that its kind selects. Defaults do not pass
// through here.
void convert_arg(const kt_arg_t *desc, kt_obj_t given, kt_arg_val_t *out) {
    // The mask drops the required and keyword-only bits: flags of 0x102 give kind 0x002, an
    // integer.
    switch (desc->flags & KT_ARG_KIND_MASK) {
        case KT_ARG_BOOL:
            out->u_bool = kt_obj_is_true(given);
            break;
        case KT_ARG_INT:
            out->u_int = kt_obj_get_int(given);
            break;
        // Plain objects, and any kind without a case of its own, are stored unconverted.
        default:
            out->u_obj = given;
            break;
    }
}

// Whether key names one of the descriptions from index first on.
bool key_is_allowed(kt_obj_t key, size_t first, size_t n_allowed, const kt_arg_t *allowed) {
    // Starting at first leaves out parameters already filled by position, so a keyword that
    // repeats one of them counts as not allowed.
    for (size_t i = first; i < n_allowed; ++i) {
        if (kt_obj_equal(key, kt_obj_new_qstr(allowed[i].qst))) {
            return true;
        }
    }
    return false;
}

// Picks the message after kt_arg_parse_all has found more keywords than it matched. The first
// offending key in table order is the one reported.
KT_NORETURN void raise_bad_keywords(size_t n_pos, kt_map_t *kws, size_t n_allowed, const kt_arg_t *allowed) {
    // Walks all allocated slots rather than the used count, because a table may have gaps between
    // its filled slots.
    for (size_t i = 0; i < kws->alloc; ++i) {
        if (!kt_map_slot_is_filled(kws, i)) {
            continue;
        }
        kt_obj_t key = kws->table[i].key;
        if (!key_is_allowed(key, n_pos, n_allowed, allowed)) {
            // The %q format needs a qstr, so a key of another kind gets a message without its
            // value.
            if (kt_obj_is_qstr(key)) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("unexpected keyword argument '%q'"), kt_obj_qstr_value(key));
            }
            kt_raise_TypeError(KT_ERROR_TEXT("keywords must be strings"));
        }
    }
    // Reached when each key is allowed by name but there are still more entries than matches, as
    // when the pairs repeat a name.
    kt_raise_TypeError(KT_ERROR_TEXT("extra keyword arguments given"));
}

} // namespace

// Makes one pass over the descriptions: index i takes positional i while there is one, then a
// keyword of that name, then the default. out_vals needs room for n_allowed values, and kws may be
// null. Leftover arguments are found afterwards by comparing counts.
void kt_arg_parse_all(size_t n_pos, const kt_obj_t *pos, kt_map_t *kws, size_t n_allowed, const kt_arg_t *allowed,
                      kt_arg_val_t *out_vals) {
    size_t pos_found = 0;
    size_t kws_found = 0;
    for (size_t i = 0; i < n_allowed; ++i) {
        kt_obj_t given;
        if (i < n_pos) {
            // A positional has reached a keyword-only description, so the caller gave too many
            // positionals.
            if (allowed[i].flags & KT_ARG_KW_ONLY) {
                raise_extra_positional();
            }
            ++pos_found;
            given = pos[i];
        } else {
            kt_map_elem_t *kw = kws == nullptr
                                    ? nullptr
                                    : kt_map_lookup(kws, kt_obj_new_qstr(allowed[i].qst), KT_MAP_LOOKUP);
            if (kw == nullptr) {
                if (allowed[i].flags & KT_ARG_REQUIRED) {
                    kt_raise_TypeError_varg(KT_ERROR_TEXT("'%q' argument required"), (qstr)allowed[i].qst);
                }
                // The default is copied as a whole union, without conversion, so the table must
                // already hold it in the form its kind calls for.
                out_vals[i] = allowed[i].defval;
                continue;
            }
            ++kws_found;
            given = kw->value;
        }
        convert_arg(&allowed[i], given, &out_vals[i]);
    }
    // True only when n_pos exceeds n_allowed: with 2 descriptions and 3 positionals, pos_found
    // stops at 2.
    if (pos_found < n_pos) {
        raise_extra_positional();
    }
    // Comparing counts avoids scanning the keys of a correct call. With descriptions a and b, one
    // positional and the keyword a, only b is looked up; 0 matches against 1 used entry leads to
    // the error for a.
    if (kws != nullptr && kws_found < kws->used) {
        raise_bad_keywords(n_pos, kws, n_allowed, allowed);
    }
}

void kt_arg_parse_all_kw_array(size_t n_pos, size_t n_kw, const kt_obj_t *args, size_t n_allowed,
                               const kt_arg_t *allowed, kt_arg_val_t *out_vals) {
    kt_map_t kw_args;
    // The pairs are used in place as map entries, which depends on an entry being a key followed
    // by its value. With n_pos 1 and n_kw 2, the table covers args[1] to args[4]. The map is only
    // looked up, so the caller's array is not changed.
    kt_map_init_fixed_table(&kw_args, n_kw, (const kt_map_elem_t *)(args + n_pos));
    kt_arg_parse_all(n_pos, args, &kw_args, n_allowed, allowed, out_vals);
}

// ---- Validators ----

kt_int_t kt_arg_validate_int_min(kt_int_t i, kt_int_t min, qstr arg_name) {
    if (i < min) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be >= %d"), arg_name, (int)min);
    }
    return i;
}

// Both bounds are inclusive.
kt_int_t kt_arg_validate_int_range(kt_int_t i, kt_int_t min, kt_int_t max, qstr arg_name) {
    if (i < min || i > max) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return i;
}

// The same inclusive test as kt_arg_validate_int_range, but the failure is an IndexError, as
// Python code expects from a bad subscript.
kt_int_t kt_arg_validate_index_range(kt_int_t index, kt_int_t min, kt_int_t max, qstr arg_name) {
    if (index < min || index > max) {
        kt_raise_IndexError_varg(KT_ERROR_TEXT("%q must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return index;
}

size_t kt_arg_validate_length(size_t length, size_t required, qstr arg_name) {
    if (length != required) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q length must be %d"), arg_name, (int)required);
    }
    return length;
}

size_t kt_arg_validate_length_min(size_t length, size_t min, qstr arg_name) {
    if (length < min) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q length must be >= %d"), arg_name, (int)min);
    }
    return length;
}

size_t kt_arg_validate_length_max(size_t length, size_t max, qstr arg_name) {
    if (length > max) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q length must be <= %d"), arg_name, (int)max);
    }
    return length;
}

// Both ends are allowed: with 1 to 4, lengths 1 and 4 pass while 0 and 5 raise.
size_t kt_arg_validate_length_range(size_t length, size_t min, size_t max, qstr arg_name) {
    if (length < min || length > max) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q length must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return length;
}

// Compares type pointers for identity, so an object whose type merely derives from the wanted one
// is rejected.
kt_obj_t kt_arg_validate_type(kt_obj_t obj, const kt_obj_type_t *type, qstr arg_name) {
    if (kt_obj_get_type(obj) != type) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)type->name,
                                kt_obj_get_type_qstr(obj));
    }
    return obj;
}

kt_obj_t kt_arg_validate_type_or_none(kt_obj_t obj, const kt_obj_type_t *type, qstr arg_name) {
    // None is tested first, so it passes whatever type is asked for.
    if (obj != kt_const_none && kt_obj_get_type(obj) != type) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q or %q, not %q"), arg_name, (qstr)type->name,
                                (qstr)KT_QSTR_None, kt_obj_get_type_qstr(obj));
    }
    return obj;
}

kt_int_t kt_arg_validate_type_int(kt_obj_t obj, qstr arg_name) {
    kt_int_t value;
    // The maybe form reports failure instead of raising, which lets the error name the argument.
    // value is read only after success.
    if (!kt_obj_get_int_maybe(obj, &value)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)KT_QSTR_int,
                                kt_obj_get_type_qstr(obj));
    }
    return value;
}

kt_float_t kt_arg_validate_type_float(kt_obj_t obj, qstr arg_name) {
    kt_float_t value;
    if (!kt_obj_get_float_maybe(obj, &value)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)KT_QSTR_float,
                                kt_obj_get_type_qstr(obj));
    }
    return value;
}

kt_float_t kt_arg_validate_float_range(kt_float_t f, kt_int_t min, kt_int_t max, qstr arg_name) {
    // Written as a negated conjunction because comparisons with NaN are false. The form f < min ||
    // f > max would be false for NaN and let it through.
    if (!(f >= (kt_float_t)min && f <= (kt_float_t)max)) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return f;
}

// The type is checked before the range, so an object that is not a number gives a TypeError rather
// than a ValueError.
kt_float_t kt_arg_validate_obj_float_range(kt_obj_t obj, kt_int_t min, kt_int_t max, qstr arg_name) {
    return kt_arg_validate_float_range(kt_arg_validate_type_float(obj, arg_name), min, max, arg_name);
}

kt_float_t kt_arg_validate_obj_float_non_negative(kt_obj_t obj, kt_float_t default_for_null, qstr arg_name) {
    // Null stands for an argument that was not given. The default is returned as it is, without
    // the sign check; None is a different value and goes on to the type check.
    if (obj == KT_OBJ_NULL) {
        return default_for_null;
    }
    kt_float_t f = kt_arg_validate_type_float(obj, arg_name);
    if (f < 0.0f) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be >= %d"), arg_name, 0);
    }
    return f;
}

void kt_arg_error_invalid(qstr arg_name) { kt_raise_ValueError_varg(KT_ERROR_TEXT("Invalid %q"), arg_name); }

void kt_arg_error_unimpl_kw() {
    kt_raise_NotImplementedError(KT_ERROR_TEXT("keyword argument(s) not implemented - use normal args instead"));
}
