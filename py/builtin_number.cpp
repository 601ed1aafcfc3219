// The built-in functions on numbers: abs, divmod, pow, round, bin, hex and oct.

#include <cmath>

#include "py/builtins.h"
#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/vstr.h"

namespace {

kt_obj_t builtin_abs(kt_obj_t x) { return kt_unary_op(KT_UNARY_OP_ABS, x); }
kt_obj_t builtin_divmod(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_DIVMOD, a, b); }

kt_obj_t builtin_pow(size_t n_args, const kt_obj_t *args) {
    if (n_args == 3) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("3-arg pow() not supported"));
    }
    return kt_binary_op(KT_BINARY_OP_POWER, args[0], args[1]);
}

bool is_int(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

// bool counts as the integer it stands for.
kt_obj_t as_int_maybe(kt_obj_t x) {
    if (x == kt_const_true || x == kt_const_false) {
        return kt_obj_new_small_int(x == kt_const_true);
    }
    return x;
}

kt_obj_t op(kt_binary_op_t o, kt_obj_t a, kt_obj_t b) { return kt_binary_op(o, a, b); }

// x rounded to a multiple of 10**-n (n < 0), halves to the even multiple.
kt_obj_t round_int(kt_obj_t x, kt_int_t n) {
    if (n >= 0) {
        return x;
    }
    kt_obj_t m = op(KT_BINARY_OP_POWER, kt_obj_new_small_int(10), kt_obj_new_int(-n));
    kt_obj_t half = op(KT_BINARY_OP_FLOOR_DIVIDE, m, kt_obj_new_small_int(2));
    kt_obj_t r = op(KT_BINARY_OP_MODULO, x, m);
    kt_obj_t d = op(KT_BINARY_OP_SUBTRACT, x, r);
    if (kt_obj_is_true(op(KT_BINARY_OP_LESS, r, half))) {
        return d;
    }
    if (kt_obj_equal(r, half)) {
        kt_obj_t q = op(KT_BINARY_OP_FLOOR_DIVIDE, x, m);
        if (!kt_obj_is_true(op(KT_BINARY_OP_AND, q, kt_obj_new_small_int(1)))) {
            return d;
        }
    }
    return op(KT_BINARY_OP_ADD, d, m);
}

// rint(x * 10**n) / 10**n in single precision. A scale beyond the float range would turn every
// value into NaN: there x has no digit that far out and stays as it is (or becomes a zero of its
// sign when the scale underflows).
kt_float_t round_float(kt_float_t x, kt_int_t n) {
    kt_float_t scale = powf(10.0f, (kt_float_t)n);
    if (std::isinf(scale) && std::isfinite(x)) {
        return x;
    }
    if (scale == 0.0f && std::isfinite(x)) {
        return std::copysign(0.0f, x);
    }
    kt_float_t product = x * scale;
    if (std::isinf(product) && std::isfinite(x)) {
        return x;
    }
    return rintf(product) / scale;
}

kt_obj_t builtin_round(size_t n_args, const kt_obj_t *args) {
    kt_obj_t x = as_int_maybe(args[0]);
    bool have_n = n_args > 1 && args[1] != kt_const_none;
    if (is_int(x)) {
        return round_int(x, have_n ? kt_obj_get_int(args[1]) : 0);
    }
    kt_float_t f = kt_obj_get_float(x);
    if (!have_n) {
        // Halves go to even; infinity and NaN raise in the conversion.
        return kt_obj_new_int_from_float(nearbyintf(f));
    }
    return kt_obj_new_float(round_float(f, kt_obj_get_int(args[1])));
}

// The integer in the given base with its prefix (0b, 0o, 0x), after the sign.
kt_obj_t int_with_prefix(kt_obj_t x_in, unsigned base) {
    kt_obj_t x = kt_obj_index_value(x_in); // an int subclass's value, an __index__
    if (x == KT_OBJ_NULL) {
        kt_raise_TypeError_int_conversion(x_in);
    }
    vstr_t v;
    kt_print_t out;
    vstr_init_print(&v, 16, &out);
    kt_print_kt_int(&out, x, base, 'a', KT_PRINT_PREFIX | (base == 8 ? KT_PRINT_OCTAL_O : 0), ' ', 0, 0);
    return kt_obj_new_str_from_utf8_vstr(&v);
}

kt_obj_t builtin_bin(kt_obj_t x) { return int_with_prefix(x, 2); }
kt_obj_t builtin_oct(kt_obj_t x) { return int_with_prefix(x, 8); }
kt_obj_t builtin_hex(kt_obj_t x) { return int_with_prefix(x, 16); }

} // namespace

KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_abs_obj, builtin_abs);
KT_DEFINE_CONST_FUN_OBJ_2(kt_builtin_divmod_obj, builtin_divmod);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_pow_obj, 2, 3, builtin_pow);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_round_obj, 1, 2, builtin_round);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_bin_obj, builtin_bin);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_oct_obj, builtin_oct);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_hex_obj, builtin_hex);
