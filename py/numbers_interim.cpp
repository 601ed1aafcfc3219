// Interim arithmetic for big ints (held in 64 bits by the current integer object) and floats.

#include "py/numbers_interim.h"

#include <cmath>
#include <climits>

#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objtuple.h"

namespace {

// Computes unary and binary operators on integers that fit 64 bits and on floats. A binary
// operation goes to the float code as soon as one operand is a float, and otherwise both operands
// are unpacked to long long and handled by int_binary_op. In-place operators are folded into their
// plain forms on the way. KT_OBJ_NULL tells the caller that the operand or operator is not handled
// here, while an integer result that does not fit raises OverflowError instead of wrapping.
bool int_value(kt_obj_t o, long long *v) {
    if (kt_obj_is_small_int(o)) {
        *v = kt_obj_small_int_value(o);
    } else if (o == kt_const_false || o == kt_const_true) {
        *v = o == kt_const_true;
    } else if (kt_obj_is_exact_type(o, &kt_type_int)) {
        *v = ((const kt_obj_int_t *)KT_OBJ_TO_PTR(o))->val;
    } else {
        return false;
    }
    return true;
}

// Narrower than kt_obj_get_float_maybe, which also asks a type's unary slot for a conversion: an
// object that merely converts to float is not accepted as an operand.
bool is_real(kt_obj_t o) {
    long long v;
    return kt_obj_is_float(o) || int_value(o, &v);
}

KT_NORETURN void raise_too_large() {
    kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("integer too large"));
}

kt_binary_op_t plain_op(kt_binary_op_t op) {
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        // Relies on the in-place operators being declared in the same order as the plain ones, so
        // that one constant offset maps the whole range.
        return (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    return op;
}

// C++ division truncates toward zero, so an inexact quotient of operands with different signs is
// lowered by one: -7 / 2 gives -3 with remainder -1, and the result is -4. The caller has already
// excluded b == 0.
long long floor_div(long long a, long long b) {
    // The quotient would be 2**63, one above LLONG_MAX, and the division itself would be
    // undefined.
    if (a == LLONG_MIN && b == -1) {
        raise_too_large();
    }
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

long long floor_mod(long long a, long long b) {
    // The remainder by -1 is zero for any a; answering early avoids LLONG_MIN % -1, which is
    // undefined.
    if (b == -1) {
        return 0;
    }
    long long r = a % b;
    // Moves the remainder to the divisor's sign, matching floor_div: -7 % 2 is -1 in C++ and
    // becomes 1, and -4 * 2 + 1 is -7 again.
    if (r != 0 && ((r < 0) != (b < 0))) {
        r += b;
    }
    return r;
}

// Square and multiply over the bits of exp, lowest first. For 3 ** 5 the result becomes 3, base
// goes through 9 to 81, and the last bit gives 3 * 81 = 243. An exponent of 0 gives 1; negative
// ones are handled by the caller.
long long int_power(long long base, long long exp) {
    long long result = 1;
    while (exp > 0) {
        if ((exp & 1) && __builtin_mul_overflow(result, base, &result)) {
            raise_too_large();
        }
        exp >>= 1;
        // Squares only while bits remain. In 2 ** 62 the last factor used is 2 ** 32, and one more
        // squaring would report an overflow although the result fits.
        if (exp > 0 && __builtin_mul_overflow(base, base, &base)) {
            raise_too_large();
        }
    }
    return result;
}

kt_obj_t int_binary_op(kt_binary_op_t op, long long a, long long b) {
    long long r;
    switch (op) {
        case KT_BINARY_OP_LESS:
            return kt_obj_new_bool(a < b);
        case KT_BINARY_OP_MORE:
            return kt_obj_new_bool(a > b);
        case KT_BINARY_OP_EQUAL:
            return kt_obj_new_bool(a == b);
        case KT_BINARY_OP_LESS_EQUAL:
            return kt_obj_new_bool(a <= b);
        case KT_BINARY_OP_MORE_EQUAL:
            return kt_obj_new_bool(a >= b);
        case KT_BINARY_OP_NOT_EQUAL:
            return kt_obj_new_bool(a != b);
        case KT_BINARY_OP_OR:
            return kt_obj_new_int_from_ll(a | b);
        case KT_BINARY_OP_XOR:
            return kt_obj_new_int_from_ll(a ^ b);
        case KT_BINARY_OP_AND:
            return kt_obj_new_int_from_ll(a & b);
        case KT_BINARY_OP_LSHIFT:
            if (b < 0) {
                kt_raise_ValueError(KT_ERROR_TEXT("negative shift count"));
            }
            // Zero stays zero for any count, so it must be answered before large counts are
            // refused.
            if (a == 0) {
                return kt_obj_new_small_int(0);
            }
            // The count is tested first because shifting the limits by 64 or more is undefined.
            // The limits are shifted back instead of shifting a: for b = 62, LLONG_MAX >> 62 is 1,
            // so a = 1 passes and a = 3 raises.
            if (b >= 63 || (a > 0 ? a > (LLONG_MAX >> b) : a < (LLONG_MIN >> b))) {
                raise_too_large();
            }
            return kt_obj_new_int_from_ll((long long)((unsigned long long)a << b));
        case KT_BINARY_OP_RSHIFT:
            if (b < 0) {
                kt_raise_ValueError(KT_ERROR_TEXT("negative shift count"));
            }
            // From 63 on only copies of the sign bit remain, so larger counts are cut to 63: -5 >>
            // 100 gives -1 and 5 >> 100 gives 0.
            return kt_obj_new_int_from_ll(a >> (b > 63 ? 63 : b));
        case KT_BINARY_OP_ADD:
            if (__builtin_add_overflow(a, b, &r)) {
                raise_too_large();
            }
            return kt_obj_new_int_from_ll(r);
        case KT_BINARY_OP_SUBTRACT:
            if (__builtin_sub_overflow(a, b, &r)) {
                raise_too_large();
            }
            return kt_obj_new_int_from_ll(r);
        case KT_BINARY_OP_MULTIPLY:
            if (__builtin_mul_overflow(a, b, &r)) {
                raise_too_large();
            }
            return kt_obj_new_int_from_ll(r);
        case KT_BINARY_OP_FLOOR_DIVIDE:
        case KT_BINARY_OP_MODULO:
        case KT_BINARY_OP_DIVMOD: {
            // Checked here because floor_div and floor_mod divide without looking at b.
            if (b == 0) {
                kt_raise_ZeroDivisionError();
            }
            kt_obj_t q = kt_obj_new_int_from_ll(floor_div(a, b));
            kt_obj_t m = kt_obj_new_int_from_ll(floor_mod(a, b));
            if (op == KT_BINARY_OP_FLOOR_DIVIDE) {
                return q;
            }
            if (op == KT_BINARY_OP_MODULO) {
                return m;
            }
            kt_obj_t items[2] = {q, m};
            return kt_obj_new_tuple(2, items);
        }
        case KT_BINARY_OP_TRUE_DIVIDE:
            if (b == 0) {
                kt_raise_ZeroDivisionError();
            }
            return kt_obj_new_float((kt_float_t)a / (kt_float_t)b);
        case KT_BINARY_OP_POWER:
            // A negative exponent gives a fraction, so the float code takes over: 2 ** -1 is 0.5,
            // and 0 ** -1 raises ZeroDivisionError there.
            if (b < 0) {
                return kt_obj_float_binary_op(KT_BINARY_OP_POWER, (kt_float_t)a, kt_obj_new_float((kt_float_t)b));
            }
            return kt_obj_new_int_from_ll(int_power(a, b));
        default:
            return KT_OBJ_NULL;
    }
}

} // namespace

// Works in place: x enters as the dividend and leaves as the quotient, y enters as the divisor and
// leaves as the modulo. For -7 and 2, fmodf gives -1 and the quotient is -3; the signs differ, so
// they become 1 and -4.
void kt_obj_float_divmod(kt_float_t *x, kt_float_t *y) {
    kt_float_t mod = fmodf(*x, *y);
    kt_float_t div = (*x - mod) / *y;
    if (mod == 0.0f) {
        // A zero remainder still carries the divisor's sign, so 6 modulo -3 is -0.0.
        mod = std::copysign(0.0f, *y);
    } else if ((mod < 0.0f) != (*y < 0.0f)) {
        mod += *y;
        div -= 1.0f;
    }
    if (div != 0.0f) {
        kt_float_t floordiv = std::floor(div);
        // The quotient should be whole by now, but rounding may leave it just below an integer;
        // this picks the nearest one, so 2.9999 becomes 3 and not 2.
        if (div - floordiv > 0.5f) {
            floordiv += 1.0f;
        }
        div = floordiv;
    } else {
        // A zero quotient keeps the sign of the real quotient: -0.0 divided by 2 gives -0.0.
        div = std::copysign(0.0f, *x / *y);
    }
    *x = div;
    *y = mod;
}

kt_obj_t kt_obj_float_binary_op(kt_binary_op_t op, kt_float_t lhs_val, kt_obj_t rhs) {
    kt_float_t rhs_val;
    if (!is_real(rhs) || !kt_obj_get_float_maybe(rhs, &rhs_val)) {
        return KT_OBJ_NULL;
    }
    switch (plain_op(op)) {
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
        case KT_BINARY_OP_NOT_EQUAL:
            return kt_obj_new_bool(lhs_val != rhs_val);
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
            // The same sign correction as in kt_obj_float_divmod, without working out a quotient.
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
            kt_float_t x = lhs_val, y = rhs_val;
            kt_obj_float_divmod(&x, &y);
            if (op == KT_BINARY_OP_DIVMOD) {
                kt_obj_t items[2] = {kt_obj_new_float(x), kt_obj_new_float(y)};
                return kt_obj_new_tuple(2, items);
            }
            return kt_obj_new_float(x);
        }
        case KT_BINARY_OP_POWER:
            // An infinite exponent is left to powf, which returns infinity for a zero base instead
            // of failing.
            if (lhs_val == 0.0f && rhs_val < 0.0f && !std::isinf(rhs_val)) {
                kt_raise_ZeroDivisionError();
            }
            // A negative base with a fractional exponent has no real result: -8.0 ** 0.5 raises,
            // while -2.0 ** 3.0 passes and gives -8. A NaN exponent goes on to powf.
            if (lhs_val < 0.0f && rhs_val != std::floor(rhs_val) && !std::isnan(rhs_val)) {
                kt_raise_msg(&kt_type_ValueError, KT_ERROR_TEXT("complex results are not supported yet"));
            }
            return kt_obj_new_float(powf(lhs_val, rhs_val));
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t kt_int_promote(kt_int_t value) {
    kt_obj_int_t *o = kt_obj_malloc(kt_obj_int_t, &kt_type_int);
    o->val = value;
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_number_binary_op_interim(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (kt_obj_is_float(lhs)) {
        return kt_obj_float_binary_op(op, kt_obj_float_get(lhs), rhs);
    }
    long long a, b;
    if (!int_value(lhs, &a)) {
        return KT_OBJ_NULL;
    }
    // Has to come before int_value(rhs), which rejects floats.
    if (kt_obj_is_float(rhs)) {
        return kt_obj_float_binary_op(op, (kt_float_t)a, rhs);
    }
    if (!int_value(rhs, &b)) {
        return KT_OBJ_NULL;
    }
    return int_binary_op(plain_op(op), a, b);
}

kt_obj_t kt_number_unary_op_interim(kt_unary_op_t op, kt_obj_t arg) {
    if (kt_obj_is_float(arg)) {
        kt_float_t f = kt_obj_float_get(arg);
        switch (op) {
            case KT_UNARY_OP_POSITIVE:
                return arg;
            case KT_UNARY_OP_NEGATIVE:
                return kt_obj_new_float(-f);
            case KT_UNARY_OP_ABS:
                return kt_obj_new_float(std::fabs(f));
            default:
                return KT_OBJ_NULL;
        }
    }
    long long v;
    // The type test keeps out bools, which int_value alone would accept.
    if (!kt_obj_is_exact_type(arg, &kt_type_int) || !int_value(arg, &v)) {
        return KT_OBJ_NULL;
    }
    switch (op) {
        case KT_UNARY_OP_POSITIVE:
            return arg;
        case KT_UNARY_OP_NEGATIVE:
            // The negation of LLONG_MIN is 2**63, which does not fit; ABS has the same limit.
            if (v == LLONG_MIN) {
                raise_too_large();
            }
            return kt_obj_new_int_from_ll(-v);
        case KT_UNARY_OP_ABS:
            if (v == LLONG_MIN) {
                raise_too_large();
            }
            return v < 0 ? kt_obj_new_int_from_ll(-v) : arg;
        case KT_UNARY_OP_INVERT:
            // Needs no range check: ~v is -v - 1, so even LLONG_MIN maps to LLONG_MAX.
            return kt_obj_new_int_from_ll(~v);
        default:
            return KT_OBJ_NULL;
    }
}
