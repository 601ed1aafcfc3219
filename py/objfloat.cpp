// float: printing, the float() constructor, hashing and the operator slots. Floats live in the
// object word, so nothing here allocates except the tuples of divmod.

#include "py/objfloat.h"

#include <cmath>

#include "py/argcheck.h"
#include "py/objcomplex.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objtuple.h"
#include "py/parsenum.h"
#include "py/print.h"

namespace {

// Implements the behaviour of float values, from construction to arithmetic. The binary slot
// unwraps its left operand and hands over to kt_obj_float_binary_op, which brings in-place
// operators to their plain form, passes complex operands on, and converts other numbers through
// kt_float_operand. A null result means the operation is declined, while division by zero raises.
// Hashing shares the saturating integer conversion, and floor division shares its sign rules with
// modulo.
void float_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_print_float(print, 'g', KT_PRINT_FORCE_POINT, ' ', kt_obj_float_get(self), 0, 99);
}

// float(), float(text or buffer), float(number).
kt_obj_t float_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    if (n_args == 0) {
        return kt_obj_new_float(0.0f);
    }
    kt_obj_t x = args[0];
    if (kt_obj_is_float(x)) {
        return x;
    }
    kt_buffer_info_t info;
    // Text and buffers are parsed as decimal numbers; this comes before the numeric conversions,
    // which expect a number.
    if (kt_get_buffer(x, &info, KT_BUFFER_READ)) {
        return kt_parse_num_decimal((const char *)info.buf, info.len, false, false, nullptr);
    }
    // Uses the same strict conversion as arithmetic, so an int beyond the range of a float fails
    // here as well.
    if (kt_obj_is_exact_type(x, &kt_type_int)) {
        return kt_obj_new_float(kt_obj_int_as_float_operand(x));
    }
    return kt_obj_new_float(kt_obj_get_float(x));
}

kt_obj_t float_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_float_t f = kt_obj_float_get(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            // NaN differs from zero and is therefore true; -0.0 equals zero and is false.
            return kt_obj_new_bool(f != 0.0f);
        case KT_UNARY_OP_POSITIVE:
        case KT_UNARY_OP_FLOAT_MAYBE:
            return self;
        case KT_UNARY_OP_NEGATIVE:
            return kt_obj_new_float(-f);
        case KT_UNARY_OP_ABS:
            return kt_obj_new_float(std::fabs(f));
        case KT_UNARY_OP_HASH:
            return kt_float_hash(f);
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t float_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    return kt_obj_float_binary_op(op, kt_obj_float_get(lhs), rhs);
}

kt_obj_t float_power(kt_float_t x, kt_float_t y) {
    // An exponent of minus infinity is let through to powf, which gives infinity for it, while 0.0
    // ** -1.0 raises.
    if (x == 0.0f && y < 0.0f && !std::isinf(y)) {
        kt_raise_ZeroDivisionError();
    }
    // NaN needs its own test because it differs from its own floor. Infinite exponents equal their
    // floor and stay real.
    if (x < 0.0f && y != std::floor(y) && !std::isnan(y)) {
        // A negative number to a fractional power is complex.
        return kt_obj_complex_binary_op(KT_BINARY_OP_POWER, x, 0.0f, kt_obj_new_complex(y, 0.0f));
    }
    return kt_obj_new_float(powf(x, y));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_float, KT_QSTR_float,
                         KT_TYPE_FLAG_EQ_IRREFLEXIVE | KT_TYPE_FLAG_EQ_ANY_TYPE | KT_TYPE_FLAG_JSON, make_new,
                         float_make_new, print, float_print, unary_op, float_unary_op, binary_op, float_binary_op,
                         attr, kt_obj_float_attr, locals_dict, &kt_float_locals_dict);

bool kt_float_operand(kt_obj_t o, kt_float_t *value) {
    if (kt_obj_is_float(o)) {
        *value = kt_obj_float_get(o);
    } else if (kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int)) {
        *value = kt_obj_int_as_float(o);
    } else if (o == kt_const_false || o == kt_const_true) {
        *value = o == kt_const_true ? 1.0f : 0.0f;
    } else {
        return false;
    }
    return true;
}

// The order matters: NaN fails both comparisons and would reach the cast, which is undefined for
// values that do not fit. So 3e9 gives 2147483647 and -2.9 gives -2.
kt_int_t kt_float_to_int_saturated(kt_float_t f) {
    if (std::isnan(f)) {
        return 0;
    }
    // The bound is 2^31 because INT32_MAX has no exact single-precision value; the next float
    // below, 2147483520, still fits.
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (f <= -2147483648.0f) {
        return INT32_MIN;
    }
    return (kt_int_t)f;
}

// Small values hash by truncation, so 3.0 hashes like 3, and 3.7 merely collides with it. For
// 4294967808.0, which is 2^32 + 512, the low word gives 512.
kt_obj_t kt_float_hash(kt_float_t f) {
    if (std::isfinite(f) && f == std::trunc(f) && std::fabs(f) >= 1073741824.0f) {
        // An integral value beyond the small ints hashes as the int of that value does: by
        // the low 32 bits of its two's complement, which are all zero from 2^63 on.
        uint32_t low = std::fabs(f) < 9223372036854775808.0f ? (uint32_t)(uint64_t)(int64_t)f : 0u;
        return kt_obj_new_small_int((kt_int_t)low);
    }
    return kt_obj_new_small_int(kt_float_to_int_saturated(f));
}

// fmodf gives the remainder the sign of x, and the second branch moves it to the sign of y. For -7
// and 2 the remainder is -1 and the quotient -3; adjusting gives 1 and -4, and -4 * 2 + 1 is -7
// again.
void kt_obj_float_divmod(kt_float_t *x, kt_float_t *y) {
    kt_float_t mod = fmodf(*x, *y);
    kt_float_t div = (*x - mod) / *y;
    if (mod == 0.0f) {
        mod = std::copysign(0.0f, *y);
    } else if ((mod < 0.0f) != (*y < 0.0f)) {
        mod += *y;
        div -= 1.0f;
    }
    if (div != 0.0f) {
        kt_float_t floordiv = std::floor(div);
        // The quotient should be whole already, but rounding can leave it just under: 2.9999998
        // floors to 2 and is put back to 3.
        if (div - floordiv > 0.5f) {
            floordiv += 1.0f;
        }
        div = floordiv;
    } else {
        // A zero quotient takes the sign of the true one, so -0.0 // 2.0 stays -0.0. This reads
        // both inputs, which are overwritten only afterwards.
        div = std::copysign(0.0f, *x / *y);
    }
    *x = div;
    *y = mod;
}

kt_obj_t kt_obj_float_binary_op(kt_binary_op_t op, kt_float_t lhs_val, kt_obj_t rhs) {
    if (op >= KT_BINARY_OP_CONTAINS) {
        return KT_OBJ_NULL; // reflected forms and containment belong to the other operand
    }
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        // A constant shift works only while the in-place operators are declared in the same order
        // as the plain ones.
        op = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    // The result replaces rhs, so the class tests that follow must come after it.
    rhs = kt_obj_number_operand(op, rhs);
    if (kt_obj_is_exact_type(rhs, &kt_type_complex)) {
        return kt_obj_complex_binary_op(op, lhs_val, 0.0f, rhs);
    }
    if (op >= KT_BINARY_OP_OR && kt_obj_is_exact_type(rhs, &kt_type_int)) {
        // Called only for its failure; the value is discarded and computed again by
        // kt_float_operand.
        kt_obj_int_as_float_operand(rhs); // arithmetic with an int beyond any float's range fails
    }
    kt_float_t rhs_val;
    if (!kt_float_operand(rhs, &rhs_val)) {
        return KT_OBJ_NULL;
    }
    switch (op) {
        case KT_BINARY_OP_LESS:
            return kt_obj_new_bool(lhs_val < rhs_val);
        case KT_BINARY_OP_MORE:
            return kt_obj_new_bool(lhs_val > rhs_val);
        case KT_BINARY_OP_EQUAL:
            return kt_obj_new_bool(lhs_val == rhs_val);
        case KT_BINARY_OP_LESS_EQUAL:
            return kt_obj_new_bool(lhs_val <= rhs_val);
        case KT_BINARY_OP_MORE_EQUAL:
            return kt_obj_new_bool(lhs_val >= rhs_val);
        case KT_BINARY_OP_ADD:
            return kt_obj_new_float(lhs_val + rhs_val);
        case KT_BINARY_OP_SUBTRACT:
            return kt_obj_new_float(lhs_val - rhs_val);
        case KT_BINARY_OP_MULTIPLY:
            return kt_obj_new_float(lhs_val * rhs_val);
        case KT_BINARY_OP_TRUE_DIVIDE:
            if (rhs_val == 0.0f) {
                kt_raise_ZeroDivisionError();
            }
            return kt_obj_new_float(lhs_val / rhs_val);
        case KT_BINARY_OP_MODULO: {
            if (rhs_val == 0.0f) {
                kt_raise_ZeroDivisionError();
            }
            // Repeats the remainder rules of kt_obj_float_divmod without the quotient, and has to
            // agree with them: -7.0 % 2.0 gives 1.0 in both.
            kt_float_t mod = fmodf(lhs_val, rhs_val);
            if (mod == 0.0f) {
                mod = std::copysign(0.0f, rhs_val);
            } else if ((mod < 0.0f) != (rhs_val < 0.0f)) {
                mod += rhs_val;
            }
            return kt_obj_new_float(mod);
        }
        case KT_BINARY_OP_FLOOR_DIVIDE:
        case KT_BINARY_OP_DIVMOD: {
            if (rhs_val == 0.0f) {
                kt_raise_ZeroDivisionError();
            }
            // Works on copies, since the helper overwrites both arguments with quotient and
            // remainder.
            kt_float_t x = lhs_val, y = rhs_val;
            kt_obj_float_divmod(&x, &y);
            if (op == KT_BINARY_OP_FLOOR_DIVIDE) {
                return kt_obj_new_float(x);
            }
            kt_obj_t items[2] = {kt_obj_new_float(x), kt_obj_new_float(y)};
            return kt_obj_new_tuple(2, items);
        }
        case KT_BINARY_OP_POWER:
            return float_power(lhs_val, rhs_val);
        default:
            return KT_OBJ_NULL;
    }
}
