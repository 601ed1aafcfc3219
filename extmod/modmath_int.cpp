// The math module's integer functions. Long products check for Ctrl-C between steps, since a
// big factorial can take a while on the board.

#include "extmod/modmath.h"

#include "extmod/util_int.h"
#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/runtime.h"

namespace {

// Implements number theory and exact products on ints by driving the runtime's generic operators,
// so values can grow past a machine word. Functions taking ints pass their arguments through
// kt_util_int_arg before testing signs or sizes; math_prod instead multiplies whatever objects it
// is given. int_gcd also serves math_lcm, and math_factorial serves math_perm. The function
// objects are defined last, outside the unnamed namespace, for the module table to use.
kt_obj_t small(kt_int_t v) { return kt_obj_new_small_int(v); }

kt_obj_t int_abs(kt_obj_t n) { return kt_util_int_sign(n) < 0 ? kt_unary_op(KT_UNARY_OP_NEGATIVE, n) : n; }

// May raise and so not return, which abandons the calculation; callers hold nothing that needs
// releasing.
void check_interrupt() { kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS); }

// Euclid's algorithm on absolute values, so the result is never negative. If a is smaller than b,
// the first remainder simply swaps them. gcd(48, 18) goes through (18, 12) and (12, 6) to (6, 0),
// and a zero argument gives the other's absolute value.
kt_obj_t int_gcd(kt_obj_t a, kt_obj_t b) {
    a = int_abs(a);
    b = int_abs(b);
    while (kt_util_int_sign(b) != 0) {
        // Once both values are small, the rest runs on machine integers without runtime calls or
        // new objects. Remainders only shrink, so large inputs normally reach this point too.
        if (kt_obj_is_small_int(a) && kt_obj_is_small_int(b)) {
            kt_int_t x = kt_obj_small_int_value(a), y = kt_obj_small_int_value(b);
            while (y != 0) {
                kt_int_t t = x % y;
                x = y;
                y = t;
            }
            return small(x);
        }
        kt_obj_t t = kt_binary_op(KT_BINARY_OP_MODULO, a, b);
        a = b;
        b = t;
    }
    return a;
}

kt_obj_t math_factorial(kt_obj_t n_in) {
    kt_obj_t n = kt_util_int_arg(n_in);
    if (kt_util_int_sign(n) < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("factorial() not defined for negative values"));
    }
    kt_int_t count = kt_obj_get_int(n);
    kt_obj_t result = small(1);
    // 0 and 1 skip the loop and give 1.
    for (kt_int_t i = 2; i <= count; i++) {
        result = kt_binary_op(KT_BINARY_OP_MULTIPLY, result, kt_obj_new_int(i));
        check_interrupt();
    }
    return result;
}

kt_obj_t math_gcd(size_t n_args, const kt_obj_t *args) {
    // Zero is the neutral start, since gcd(0, a) is the absolute value of a. With no arguments the
    // result is 0.
    kt_obj_t g = small(0);
    for (size_t i = 0; i < n_args; i++) {
        g = int_gcd(g, kt_util_int_arg(args[i]));
    }
    return g;
}

kt_obj_t math_lcm(size_t n_args, const kt_obj_t *args) {
    kt_obj_t l = small(1);
    for (size_t i = 0; i < n_args; i++) {
        kt_obj_t a = kt_util_int_arg(args[i]);
        // One zero makes the whole result zero. The loop goes on rather than returning, so later
        // arguments are still converted and checked by kt_util_int_arg. It also keeps the division
        // below away from a zero divisor.
        if (kt_util_int_sign(a) == 0 || kt_util_int_sign(l) == 0) {
            l = small(0);
            continue;
        }
        // Dividing before multiplying is exact and keeps the intermediate small: for 4 and 6 the
        // gcd is 2, the step 3 and the result 12.
        kt_obj_t step = kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, int_abs(a), int_gcd(l, a));
        l = kt_binary_op(KT_BINARY_OP_MULTIPLY, l, step);
    }
    return l;
}

// Newton's iteration from a power of two above the root; it decreases to the floor of the root.
kt_obj_t math_isqrt(kt_obj_t n_in) {
    kt_obj_t n = kt_util_int_arg(n_in);
    if (kt_util_int_sign(n) < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("isqrt() argument must be nonnegative"));
    }
    // Zero must leave here: the iteration would bring x down to 0 and then divide by it.
    if (kt_util_int_sign(n) == 0) {
        return small(0);
    }
    size_t bits = kt_util_int_bit_length(n);
    // n is below 2**bits, so this start lies above the root, which the stopping test relies on.
    kt_obj_t x = kt_binary_op(KT_BINARY_OP_LSHIFT, small(1), small((kt_int_t)((bits + 1) / 2)));
    for (;;) {
        kt_obj_t y = kt_binary_op(KT_BINARY_OP_ADD, x, kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, n, x));
        y = kt_binary_op(KT_BINARY_OP_RSHIFT, y, small(1));
        // The first step that fails to decrease marks the floor of the root. For 10, x starts at
        // 4, then y is (4 + 2) / 2 = 3, and the next y is 3 again, so 3 is returned.
        if (!kt_util_int_less(y, x)) {
            return x;
        }
        x = y;
        check_interrupt();
    }
}

void check_non_negative(kt_obj_t v, const compressed_string *message) {
    if (kt_util_int_sign(v) < 0) {
        kt_raise_ValueError(message);
    }
}

// n * (n - 1) * ... * (n - k + 1), with k <= n.
kt_obj_t falling_product(kt_obj_t n, kt_int_t k) {
    // The empty product, k = 0, is 1. For n = 5 and k = 2 the loop forms 5 * 4 = 20.
    kt_obj_t result = small(1);
    for (kt_int_t i = 0; i < k; i++) {
        result = kt_binary_op(KT_BINARY_OP_MULTIPLY, result, kt_binary_op(KT_BINARY_OP_SUBTRACT, n, small(i)));
        check_interrupt();
    }
    return result;
}

kt_obj_t math_comb(kt_obj_t n_in, kt_obj_t k_in) {
    kt_obj_t n = kt_util_int_arg(n_in), k = kt_util_int_arg(k_in);
    check_non_negative(n, KT_ERROR_TEXT("n must be a non-negative integer"));
    check_non_negative(k, KT_ERROR_TEXT("k must be a non-negative integer"));
    if (kt_util_int_less(n, k)) {
        return small(0);
    }
    // C(n, k) equals C(n, n - k), so the smaller of the two sets the number of rounds: comb(100,
    // 98) takes 2 rounds instead of 98.
    kt_obj_t other = kt_binary_op(KT_BINARY_OP_SUBTRACT, n, k);
    if (kt_util_int_less(other, k)) {
        k = other;
    }
    kt_int_t count = kt_obj_get_int(k);
    // Each partial product C(n - count + i, i) is an integer, so every division is exact.
    kt_obj_t result = small(1);
    // Must follow the possible swap above, because it depends on the final k.
    kt_obj_t base = kt_binary_op(KT_BINARY_OP_SUBTRACT, n, k);
    for (kt_int_t i = 1; i <= count; i++) {
        // Multiplication has to come before division, or the quotient would be truncated. For
        // comb(5, 2), base is 3 and the rounds give 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
        result = kt_binary_op(KT_BINARY_OP_MULTIPLY, result, kt_binary_op(KT_BINARY_OP_ADD, base, small(i)));
        result = kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, result, small(i));
        check_interrupt();
    }
    return result;
}

kt_obj_t math_perm(size_t n_args, const kt_obj_t *args) {
    kt_obj_t n = kt_util_int_arg(args[0]);
    // A missing k or None means all n items. The sign is tested first so that the message speaks
    // of n and not of factorial().
    if (n_args < 2 || args[1] == kt_const_none) {
        check_non_negative(n, KT_ERROR_TEXT("n must be a non-negative integer"));
        return math_factorial(n);
    }
    // k is converted before n's sign is tested, so an unsuitable k is reported ahead of a negative
    // n.
    kt_obj_t k = kt_util_int_arg(args[1]);
    check_non_negative(n, KT_ERROR_TEXT("n must be a non-negative integer"));
    check_non_negative(k, KT_ERROR_TEXT("k must be a non-negative integer"));
    if (kt_util_int_less(n, k)) {
        return small(0);
    }
    // k is at most n here, so each factor is at least 1.
    return falling_product(n, kt_obj_get_int(k));
}

kt_obj_t math_prod(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // The start value may be any object that supports multiplication, and it is returned unchanged
    // for an empty iterable.
    kt_obj_t result = vals[1].u_obj == KT_OBJ_NULL ? small(1) : vals[1].u_obj;
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(vals[0].u_obj, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // The running result is the left operand, so order is kept for types whose multiplication
        // depends on it.
        result = kt_binary_op(KT_BINARY_OP_MULTIPLY, result, item);
    }
    return result;
}

} // namespace

// These definitions sit outside the unnamed namespace so that they match the extern declarations
// in modmath.h.
KT_DEFINE_CONST_FUN_OBJ_1(math_factorial_obj, math_factorial);
KT_DEFINE_CONST_FUN_OBJ_VAR(math_gcd_obj, 0, math_gcd);
KT_DEFINE_CONST_FUN_OBJ_VAR(math_lcm_obj, 0, math_lcm);
KT_DEFINE_CONST_FUN_OBJ_1(math_isqrt_obj, math_isqrt);
KT_DEFINE_CONST_FUN_OBJ_2(math_comb_obj, math_comb);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(math_perm_obj, 1, 2, math_perm);
KT_DEFINE_CONST_FUN_OBJ_KW(math_prod_obj, 1, math_prod);
