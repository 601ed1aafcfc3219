// The operator slots of int: reached for a big-int left operand, or a small int with a
// big-int right operand (two small ints take the dispatch's fast path).

#include <cmath>

#include "py/objcomplex.h"
#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objint_internal.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"

namespace {

// Bools and instances of user subclasses do not count, so callers must convert those they want to
// accept beforehand.
bool is_int(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

// Sequences repeat when an int multiplies them from the left.
bool is_repeatable(kt_obj_t o) {
    // Exact types only: multiplying an int by an instance of a list subclass yields KT_OBJ_NULL
    // from the int slot.
    return kt_obj_is_qstr(o) || kt_obj_is_exact_type(o, &kt_type_str) || kt_obj_is_exact_type(o, &kt_type_bytes) ||
           kt_obj_is_exact_type(o, &kt_type_tuple) || kt_obj_is_exact_type(o, &kt_type_list);
}

kt_binary_op_t plain_op(kt_binary_op_t op) {
    // The shift by a constant works only while the in-place operators are numbered in the same
    // order as the plain ones. Ints are immutable, so x += 1 can compute exactly what x + 1 does.
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        return (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    return op;
}

// A shift count: non-negative and within a machine word.
size_t shift_count(kt_obj_t rhs) {
    // The sign is tested first, so a hugely negative count raises ValueError and not the
    // OverflowError that the conversion below gives for counts too large for a word.
    if (kt_obj_int_sign(rhs) < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("negative shift count"));
    }
    return (size_t)kt_obj_int_get_checked(rhs);
}

// a / b in single precision. Operands beyond the float range would give inf / inf = nan, so
// their quotient comes from an integer division carrying about 32 significant bits.
kt_float_t true_divide(const mpz_t *a, const mpz_t *b) {
    kt_float_t fa = mpz_as_float(a), fb = mpz_as_float(b);
    if (std::isfinite(fa) && std::isfinite(fb)) {
        return fa / fb;
    }
    long shift = (long)mpz_bit_length(b) - (long)mpz_bit_length(a) + 32;
    if (shift < 32 - 1024) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("integer division result too large for a float"));
    }
    mpz_t num, den, quo;
    mpz_init_zero(&num);
    mpz_init_zero(&den);
    mpz_init_zero(&quo);
    mpz_abs_inpl(&num, a);
    mpz_abs_inpl(&den, b);
    if (shift > 0) {
        mpz_shl_inpl(&num, &num, (size_t)shift);
    } else if (shift < 0) {
        mpz_shl_inpl(&den, &den, (size_t)-shift);
    }
    mpz_divmod_inpl(&quo, nullptr, &num, &den);
    kt_float_t q = ldexpf(mpz_as_float(&quo), (int)-shift);
    mpz_deinit(&num);
    mpz_deinit(&den);
    mpz_deinit(&quo);
    return mpz_is_neg(a) != mpz_is_neg(b) ? -q : q;
}

kt_obj_t compare(kt_binary_op_t op, const mpz_t *a, const mpz_t *b) {
    // One three-way comparison serves all five operators. The caller's range check keeps other
    // operators out, which matters because the default branch would answer for them.
    int c = mpz_cmp(a, b);
    switch (op) {
        case KT_BINARY_OP_LESS:
            return kt_obj_new_bool(c < 0);
        case KT_BINARY_OP_MORE:
            return kt_obj_new_bool(c > 0);
        case KT_BINARY_OP_EQUAL:
            return kt_obj_new_bool(c == 0);
        case KT_BINARY_OP_LESS_EQUAL:
            return kt_obj_new_bool(c <= 0);
        default: // MORE_EQUAL
            return kt_obj_new_bool(c >= 0);
    }
}

// The arithmetic operators on two integers; KT_OBJ_NULL for operators int does not have.
kt_obj_t arithmetic(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs, const mpz_t *a, const mpz_t *b) {
    mpz_t r;
    mpz_init_zero(&r);
    switch (op) {
        case KT_BINARY_OP_OR:
            mpz_or_inpl(&r, a, b);
            break;
        case KT_BINARY_OP_XOR:
            mpz_xor_inpl(&r, a, b);
            break;
        case KT_BINARY_OP_AND:
            mpz_and_inpl(&r, a, b);
            break;
        case KT_BINARY_OP_LSHIFT:
            mpz_shl_inpl(&r, a, shift_count(rhs));
            break;
        case KT_BINARY_OP_RSHIFT:
            mpz_shr_inpl(&r, a, shift_count(rhs));
            break;
        case KT_BINARY_OP_ADD:
            mpz_add_inpl(&r, a, b);
            break;
        case KT_BINARY_OP_SUBTRACT:
            mpz_sub_inpl(&r, a, b);
            break;
        case KT_BINARY_OP_MULTIPLY:
            mpz_mul_inpl(&r, a, b);
            break;
        case KT_BINARY_OP_FLOOR_DIVIDE:
            if (!mpz_divmod_inpl(&r, nullptr, a, b)) {
                kt_raise_ZeroDivisionError();
            }
            break;
        case KT_BINARY_OP_MODULO:
            if (!mpz_divmod_inpl(nullptr, &r, a, b)) {
                kt_raise_ZeroDivisionError();
            }
            break;
        case KT_BINARY_OP_DIVMOD: {
            mpz_t rem;
            mpz_init_zero(&rem);
            if (!mpz_divmod_inpl(&r, &rem, a, b)) {
                kt_raise_ZeroDivisionError();
            }
            kt_obj_t items[2] = {kt_int_from_mpz(&r), kt_int_from_mpz(&rem)};
            return kt_obj_new_tuple(2, items);
        }
        case KT_BINARY_OP_POWER:
            if (mpz_is_neg(b)) {
                return kt_obj_float_binary_op(op, kt_obj_int_as_float_operand(lhs),
                                              kt_obj_new_float(kt_obj_int_as_float_operand(rhs)));
            }
            mpz_pow_inpl(&r, a, b);
            break;
        default: // matrix multiplication and the rest
            return KT_OBJ_NULL;
    }
    return kt_int_from_mpz(&r);
}

} // namespace

kt_obj_t kt_obj_int_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_int_view_t view;
    const mpz_t *z = kt_int_view(self, &view);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(!mpz_is_zero(z));
        case KT_UNARY_OP_HASH:
            // The low bits of the value: a big int equal to a small int hashes like it.
            return kt_obj_new_small_int(mpz_hash(z));
        case KT_UNARY_OP_POSITIVE:
        case KT_UNARY_OP_INT_MAYBE:
            // Returning the same object is enough because ints are immutable. int(x) relies on
            // this answer for big ints.
            return self;
        case KT_UNARY_OP_ABS:
            if (!mpz_is_neg(z)) {
                return self;
            }
            // Only negative values get here, and their absolute value is their negation.
            [[fallthrough]];
        case KT_UNARY_OP_NEGATIVE: {
            mpz_t r;
            mpz_init_zero(&r);
            mpz_neg_inpl(&r, z);
            return kt_int_from_mpz(&r);
        }
        // Inversion follows two's complement, so ~5 is -6.
        case KT_UNARY_OP_INVERT: {
            mpz_t r;
            mpz_init_zero(&r);
            mpz_not_inpl(&r, z);
            return kt_int_from_mpz(&r);
        }
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t kt_obj_number_operand(kt_binary_op_t op, kt_obj_t rhs) {
    // Relies on the comparisons being numbered up to KT_BINARY_OP_NOT_EQUAL. For later operators
    // other than divmod, the right operand must keep its class so that its reflected method can
    // still be asked.
    bool reflected_later = op > KT_BINARY_OP_NOT_EQUAL && op != KT_BINARY_OP_DIVMOD;
    if (reflected_later || !kt_obj_is_obj(rhs) || !kt_obj_is_instance_type(kt_obj_get_type(rhs))) {
        return rhs;
    }
    static const kt_obj_type_t *const numbers[] = {&kt_type_int, &kt_type_float, &kt_type_complex};
    for (const kt_obj_type_t *number : numbers) {
        // KT_OBJ_NULL means the class does not derive from this number type, so the next one is
        // tried.
        kt_obj_t native = kt_obj_cast_to_native_base(rhs, number);
        if (native != KT_OBJ_NULL) {
            return native;
        }
    }
    return rhs;
}

kt_obj_t kt_obj_int_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    // Reflected operators and containment: whatever reaches here with an int on the left and
    // another class on the right is that class's to answer.
    if (op >= KT_BINARY_OP_CONTAINS) {
        return KT_OBJ_NULL;
    }
    op = plain_op(op);
    rhs = kt_obj_number_operand(op, rhs);
    if (kt_obj_is_float(rhs) || kt_obj_is_exact_type(rhs, &kt_type_complex)) {
        // Comparisons take the plain conversion: they must not fail on a large int.
        kt_float_t f = op >= KT_BINARY_OP_OR ? kt_obj_int_as_float_operand(lhs) : kt_obj_int_as_float(lhs);
        return kt_obj_is_float(rhs) ? kt_obj_float_binary_op(op, f, rhs) : kt_obj_complex_binary_op(op, f, 0.0f, rhs);
    }
    if (rhs == kt_const_false || rhs == kt_const_true) {
        rhs = kt_obj_new_small_int(rhs == kt_const_true);
    } else if (!is_int(rhs)) {
        if (op == KT_BINARY_OP_MULTIPLY && is_repeatable(rhs)) {
            return kt_binary_op(KT_BINARY_OP_MULTIPLY, rhs, lhs);
        }
        return KT_OBJ_NULL;
    }
    kt_int_view_t lhs_view, rhs_view;
    const mpz_t *a = kt_int_view(lhs, &lhs_view);
    const mpz_t *b = kt_int_view(rhs, &rhs_view);
    if (op == KT_BINARY_OP_TRUE_DIVIDE) {
        if (mpz_is_zero(b)) {
            kt_raise_ZeroDivisionError();
        }
        return kt_obj_new_float(true_divide(a, b));
    }
    if (op <= KT_BINARY_OP_MORE_EQUAL) {
        return compare(op, a, b);
    }
    if (op < KT_BINARY_OP_OR) {
        return KT_OBJ_NULL; // not-equal, in, is, exception match
    }
    return arithmetic(op, lhs, rhs, a, b);
}
