// math: CPython's function set in the board's single precision. A result that leaves the
// float range raises OverflowError, a result that is not a number (or a pole) ValueError, as
// CPython decides for doubles.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "extmod/modmath.h"
#include "extmod/util_int.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Wraps the C library's single-precision functions as Python callables. Arguments pass mostly
// through float_arg, then helpers such as math_1, gamma_like and math_2_domain run the C function
// and decide from the arguments and the result whether to return or raise. Logarithms, lengths and
// sums work in double and narrow to float only when the answer is built. Each wrapper has a
// constant function object, and the table near the end ties Python names to these objects and to
// those of the integer functions. Nothing is kept between calls.
KT_NORETURN void raise_domain_error() { kt_raise_ValueError(KT_ERROR_TEXT("math domain error")); }
KT_NORETURN void raise_range_error() { kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("math range error")); }

// An int beyond the float range is refused rather than taken as infinity.
kt_float_t float_arg(kt_obj_t o) {
    kt_float_t f = kt_obj_get_float(o);
    // Only an int can be refused here: an infinite float argument is a legitimate value and passes
    // through to the caller.
    if (std::isinf(f) && kt_util_is_int(o)) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("int too large to convert to float"));
    }
    return f;
}

kt_obj_t new_float(kt_float_t f) { return kt_obj_new_float(f); }

// Tells math_1 how to read a NaN or infinite result, since the C function alone does not say
// whether it met a pole or grew too large.
enum math_check_t : uint8_t {
    // The result is returned as it stands, even when it is infinite.
    CHECK_NONE,
    CHECK_DOMAIN,   // NaN or infinity from a finite argument: ValueError
    CHECK_OVERFLOW, // NaN: ValueError; infinity from a finite argument: OverflowError
};

// Shared body of the one-argument functions. The result is judged against the argument, so a NaN
// that was passed in comes back as NaN and an infinity that was passed in may give an infinity, as
// exp(inf) does.
kt_obj_t math_1(kt_obj_t x_in, float (*f)(float), math_check_t check) {
    kt_float_t x = float_arg(x_in);
    kt_float_t r = f(x);
    if (check != CHECK_NONE) {
        // A NaN made from a real argument means the function is undefined there, for example
        // sqrt(-1) or sin(inf).
        if (std::isnan(r) && !std::isnan(x)) {
            raise_domain_error();
        }
        // An infinity from a finite argument is either a pole or an overflow, and only the table
        // of checks below knows which: log1p(-1) is a pole and gives ValueError, exp(100) is too
        // large and gives OverflowError.
        if (std::isinf(r) && std::isfinite(x)) {
            if (check == CHECK_OVERFLOW) {
                raise_range_error();
            }
            raise_domain_error();
        }
    }
    return new_float(r);
}

// Defines both the wrapper and its function object. The object's name, math_ plus py_name plus
// _obj, is what the module table refers to, so a renamed entry must change there too.
#define MATH_FUN_1(py_name, c_fun, check)                                          \
    kt_obj_t math_##py_name(kt_obj_t x) { return math_1(x, c_fun, check); }        \
    KT_DEFINE_CONST_FUN_OBJ_1(math_##py_name##_obj, math_##py_name)

// CHECK_DOMAIN suits functions whose finite results cannot outgrow a float, so an infinity can
// only come from a pole, as in atanh(1).
MATH_FUN_1(acos, acosf, CHECK_DOMAIN);
MATH_FUN_1(acosh, acoshf, CHECK_DOMAIN);
MATH_FUN_1(asin, asinf, CHECK_DOMAIN);
MATH_FUN_1(asinh, asinhf, CHECK_DOMAIN);
MATH_FUN_1(atan, atanf, CHECK_DOMAIN);
MATH_FUN_1(atanh, atanhf, CHECK_DOMAIN);
MATH_FUN_1(cbrt, cbrtf, CHECK_DOMAIN);
MATH_FUN_1(cos, cosf, CHECK_DOMAIN);
// The functions marked CHECK_OVERFLOW grow exponentially and have no poles, so an infinity from a
// finite argument is always a result too large for a float.
MATH_FUN_1(cosh, coshf, CHECK_OVERFLOW);
MATH_FUN_1(erf, erff, CHECK_DOMAIN);
MATH_FUN_1(erfc, erfcf, CHECK_DOMAIN);
MATH_FUN_1(exp, expf, CHECK_OVERFLOW);
MATH_FUN_1(exp2, exp2f, CHECK_OVERFLOW);
MATH_FUN_1(expm1, expm1f, CHECK_OVERFLOW);
// fabs cannot turn a number into NaN or a finite value into infinity, so there is nothing to
// check.
MATH_FUN_1(fabs, fabsf, CHECK_NONE);
MATH_FUN_1(log1p, log1pf, CHECK_DOMAIN);
MATH_FUN_1(sin, sinf, CHECK_DOMAIN);
MATH_FUN_1(sinh, sinhf, CHECK_OVERFLOW);
MATH_FUN_1(sqrt, sqrtf, CHECK_DOMAIN);
MATH_FUN_1(tan, tanf, CHECK_DOMAIN);
MATH_FUN_1(tanh, tanhf, CHECK_DOMAIN);

// The factor is formed first, so the argument is multiplied once and not scaled up by 180 on the
// way.
float degrees(float x) { return x * (180.0f / (float)M_PI); }
float radians(float x) { return x * ((float)M_PI / 180.0f); }
// With CHECK_NONE a product beyond the range is returned as infinity: degrees(1e37) would be about
// 5.7e38, above the float limit of about 3.4e38.
MATH_FUN_1(degrees, degrees, CHECK_NONE);
MATH_FUN_1(radians, radians, CHECK_NONE);

// Negative zero counts as well. From a magnitude of 2**23 upwards a float has no fraction bits, so
// large negative values all pass this test.
bool is_non_positive_integer(kt_float_t x) { return x <= 0 && x == std::floor(x); }

// The poles at 0, -1, -2, ... are domain errors; results beyond the range overflow.
kt_obj_t gamma_like(kt_obj_t x_in, float (*f)(float), bool minus_inf_is_domain_error) {
    kt_float_t x = float_arg(x_in);
    // NaN and the infinities leave first, so the pole test and the overflow test below see only
    // finite values.
    if (std::isnan(x)) {
        return new_float(x);
    }
    if (std::isinf(x)) {
        // The two callers differ only here: gamma has no limit at minus infinity, while lgamma
        // tends to plus infinity at both ends.
        if (x < 0 && minus_inf_is_domain_error) {
            raise_domain_error();
        }
        return new_float(INFINITY);
    }
    // Poles must be caught before the call, because the C functions can answer them with an
    // infinity, which the test below would report as an overflow.
    if (is_non_positive_integer(x)) {
        raise_domain_error();
    }
    kt_float_t r = f(x);
    // The argument is finite and not a pole, so an infinity means overflow: gamma(35) is 34!,
    // about 2.95e38, and fits, while gamma(36) is about 1.03e40 and raises.
    if (std::isinf(r)) {
        raise_range_error();
    }
    return new_float(r);
}

// Adapts lgammaf_r to the one-argument signature gamma_like expects. The sign of gamma goes to a
// local and is dropped, which avoids the global that plain lgammaf writes.
float lgamma_of(float x) {
    int sign;
    return lgammaf_r(x, &sign);
}

kt_obj_t math_gamma(kt_obj_t x) { return gamma_like(x, tgammaf, true); }
KT_DEFINE_CONST_FUN_OBJ_1(math_gamma_obj, math_gamma);
kt_obj_t math_lgamma(kt_obj_t x) { return gamma_like(x, lgamma_of, false); }
KT_DEFINE_CONST_FUN_OBJ_1(math_lgamma_obj, math_lgamma);

// ---- Logarithms: ints of any size, as CPython allows ----

enum log_base_t : uint8_t { LOG_E, LOG_2, LOG_10 };

// Also used with 2.0 to get the weight of one binary digit in the chosen base, which log_of needs
// for scaled ints.
double log_in_base(double x, log_base_t base) {
    return base == LOG_E ? std::log(x) : base == LOG_2 ? std::log2(x) : std::log10(x);
}

// The logarithm of a positive argument; ints too big for a float are scaled by a power of two.
double log_of(kt_obj_t x_in, log_base_t base) {
    if (kt_util_is_int(x_in)) {
        kt_obj_t n = kt_util_int_arg(x_in);
        // The sign is tested on the int itself, because the path for large ints returns before the
        // float test at the end.
        if (kt_util_int_sign(n) <= 0) {
            raise_domain_error();
        }
        size_t bits = kt_util_int_bit_length(n);
        // Up to 64 bits an int lies well within the float range and takes the ordinary path below.
        if (bits > 64) {
            // Keeps the top 64 bits and adds back the logarithm of the power of two removed. For
            // 2**200, which has 201 bits, shift is 137 and top is 2**63, so log2 gives 63 + 137 =
            // 200. The bits dropped change the value by less than one part in 2**63.
            size_t shift = bits - 64;
            kt_obj_t top = kt_binary_op(KT_BINARY_OP_RSHIFT, n, kt_obj_new_small_int((kt_int_t)shift));
            return log_in_base(kt_obj_get_float(top), base) + (double)shift * log_in_base(2.0, base);
        }
    }
    kt_float_t x = float_arg(x_in);
    // The comparison is false for NaN, which therefore goes on to the logarithm and comes back as
    // NaN.
    if (x <= 0) {
        raise_domain_error();
    }
    return log_in_base(x, base);
}

// With a base, divides two natural logarithms held in double and rounds to float once at the end.
// The value is checked before the base, so a bad value is the error reported when both are bad.
kt_obj_t math_log(size_t n_args, const kt_obj_t *args) {
    double value = log_of(args[0], LOG_E);
    if (n_args > 1) {
        double base = log_of(args[1], LOG_E);
        // A base of 1 has logarithm 0. A zero or negative base has already raised a domain error
        // in log_of.
        if (base == 0) {
            kt_raise_msg(&kt_type_ZeroDivisionError, KT_ERROR_TEXT("float division by zero"));
        }
        value /= base;
    }
    return new_float((kt_float_t)value);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(math_log_obj, 1, 2, math_log);

// Takes the base-2 logarithm directly rather than as a quotient of natural logarithms, which would
// add a rounding step.
kt_obj_t math_log2(kt_obj_t x) { return new_float((kt_float_t)log_of(x, LOG_2)); }
KT_DEFINE_CONST_FUN_OBJ_1(math_log2_obj, math_log2);
kt_obj_t math_log10(kt_obj_t x) { return new_float((kt_float_t)log_of(x, LOG_10)); }
KT_DEFINE_CONST_FUN_OBJ_1(math_log10_obj, math_log10);

// ---- Two arguments ----

kt_obj_t math_pow(kt_obj_t x_in, kt_obj_t y_in) {
    kt_float_t x = float_arg(x_in), y = float_arg(y_in);
    kt_float_t r = powf(x, y);
    // With an infinite or NaN argument, powf's answer is returned unchecked; the tests below are
    // meaningful only for finite input.
    if (std::isfinite(x) && std::isfinite(y)) {
        // A negative number to a fractional power has no real result, for example pow(-8, 0.5).
        if (std::isnan(r)) {
            raise_domain_error();
        }
        if (std::isinf(r)) {
            if (x == 0) {
                raise_domain_error(); // 0 to a negative power
            }
            // The base is not zero here, so the infinity is a true overflow, as in pow(10, 39).
            raise_range_error();
        }
    }
    return new_float(r);
}
KT_DEFINE_CONST_FUN_OBJ_2(math_pow_obj, math_pow);

// NaN from arguments that are not NaN means a domain error (fmod and remainder by zero or of
// an infinity).
kt_obj_t math_2_domain(kt_obj_t x_in, kt_obj_t y_in, float (*f)(float, float)) {
    // Serves functions that cannot turn finite arguments into an infinity, so only NaN is tested.
    // A new caller that can overflow would need a check of its own.
    kt_float_t x = float_arg(x_in), y = float_arg(y_in);
    kt_float_t r = f(x, y);
    if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) {
        raise_domain_error();
    }
    return new_float(r);
}

// Python's atan2 takes y first, as atan2f does, so the arguments keep their order.
kt_obj_t math_atan2(kt_obj_t y, kt_obj_t x) { return math_2_domain(y, x, atan2f); }
KT_DEFINE_CONST_FUN_OBJ_2(math_atan2_obj, math_atan2);
kt_obj_t math_copysign(kt_obj_t x, kt_obj_t y) { return math_2_domain(x, y, copysignf); }
KT_DEFINE_CONST_FUN_OBJ_2(math_copysign_obj, math_copysign);
// The result takes the sign of x, since the quotient is truncated: fmod(5, 3) is 2.
kt_obj_t math_fmod(kt_obj_t x, kt_obj_t y) { return math_2_domain(x, y, fmodf); }
KT_DEFINE_CONST_FUN_OBJ_2(math_fmod_obj, math_fmod);
// The quotient is rounded to the nearest integer, ties to even, so the result can have the
// opposite sign: remainder(5, 3) is 5 - 2 * 3 = -1.
kt_obj_t math_remainder(kt_obj_t x, kt_obj_t y) { return math_2_domain(x, y, remainderf); }
KT_DEFINE_CONST_FUN_OBJ_2(math_remainder_obj, math_remainder);

kt_obj_t math_ldexp(kt_obj_t x_in, kt_obj_t i_in) {
    kt_float_t x = float_arg(x_in);
    kt_obj_t i = kt_util_int_arg(i_in);
    // Exponents beyond +-1000 saturate the result either way.
    kt_int_t e = kt_util_int_bit_length(i) > 10 ? (kt_util_int_sign(i) < 0 ? -1000 : 1000) : kt_obj_get_int(i);
    // An exponent of 1024 or more in magnitude has over 10 bits and was replaced by 1000 with its
    // sign. That is enough, as fewer than 300 doublings lead from the smallest float to the
    // largest. Reading only short exponents also keeps kt_obj_get_int away from huge ints.
    kt_float_t r = ldexpf(x, e);
    // Only overflow raises; a result too small for a float becomes zero quietly. Zero stays zero
    // for any exponent.
    if (std::isinf(r) && std::isfinite(x)) {
        raise_range_error();
    }
    return new_float(r);
}
KT_DEFINE_CONST_FUN_OBJ_2(math_ldexp_obj, math_ldexp);

kt_obj_t math_frexp(kt_obj_t x_in) {
    kt_float_t x = float_arg(x_in);
    int e = 0;
    // frexpf leaves the exponent unspecified for infinity and NaN, so these skip the call and are
    // paired with 0. For finite input the mantissa is at least 0.5 and below 1 in magnitude, or
    // zero: frexp(8) is (0.5, 4).
    kt_float_t m = std::isfinite(x) ? frexpf(x, &e) : x;
    kt_obj_t items[2] = {new_float(m), kt_obj_new_small_int(e)};
    return kt_obj_new_tuple(2, items);
}
KT_DEFINE_CONST_FUN_OBJ_1(math_frexp_obj, math_frexp);

kt_obj_t math_modf(kt_obj_t x_in) {
    kt_float_t x = float_arg(x_in);
    kt_float_t whole;
    // Both parts carry the sign of x, so modf(-2.5) is (-0.5, -2.0). The fraction comes first in
    // the tuple.
    kt_float_t frac = modff(x, &whole);
    kt_obj_t items[2] = {new_float(frac), new_float(whole)};
    return kt_obj_new_tuple(2, items);
}
KT_DEFINE_CONST_FUN_OBJ_1(math_modf_obj, math_modf);

// ---- Sums and distances, accumulated in double so float inputs lose nothing on the way ----

kt_obj_t finish_length(double sum_of_squares, bool any_inf, bool any_nan) {
    // Infinity is tested before NaN on purpose: a length with one infinite side is infinite
    // whatever the others are, so hypot(inf, nan) is inf.
    if (any_inf) {
        return new_float(INFINITY);
    }
    if (any_nan) {
        return new_float(NAN);
    }
    double r = std::sqrt(sum_of_squares);
    // Squares of floats stay far below the double limit, so overflow is decided only here, on the
    // root: hypot(3e38, 3e38) is about 4.2e38 and raises.
    if (r > FLT_MAX) {
        raise_range_error();
    }
    return new_float((kt_float_t)r);
}

// Records infinities and NaNs in flags as well as in the sum, because the sum alone loses the
// difference once both occur. finish_length reads the flags before it uses the sum.
void add_square(double d, double *sum, bool *any_inf, bool *any_nan) {
    *any_inf |= std::isinf(d);
    *any_nan |= std::isnan(d);
    *sum += d * d;
}

// With no arguments the sum stays 0 and the result is 0.0.
kt_obj_t math_hypot(size_t n_args, const kt_obj_t *args) {
    double sum = 0;
    bool any_inf = false, any_nan = false;
    for (size_t i = 0; i < n_args; i++) {
        add_square(float_arg(args[i]), &sum, &any_inf, &any_nan);
    }
    return finish_length(sum, any_inf, any_nan);
}
KT_DEFINE_CONST_FUN_OBJ_VAR(math_hypot_obj, 0, math_hypot);

kt_obj_t math_dist(kt_obj_t p, kt_obj_t q) {
    size_t n, m;
    kt_obj_t *ps, *qs;
    kt_obj_get_array(p, &n, &ps);
    kt_obj_get_array(q, &m, &qs);
    // The loop below indexes both arrays with one counter, so the lengths must agree first.
    if (n != m) {
        kt_raise_ValueError(KT_ERROR_TEXT("both points must have the same number of dimensions"));
    }
    double sum = 0;
    bool any_inf = false, any_nan = false;
    for (size_t i = 0; i < n; i++) {
        // Both coordinates are widened before the subtraction, so 3e38 minus -3e38 stays finite as
        // 6e38 and the range is judged on the final length. Two equal infinities differ by NaN and
        // set that flag.
        add_square((double)float_arg(ps[i]) - (double)float_arg(qs[i]), &sum, &any_inf, &any_nan);
    }
    return finish_length(sum, any_inf, any_nan);
}
KT_DEFINE_CONST_FUN_OBJ_2(math_dist_obj, math_dist);

// Neumaier's compensated sum in double: exact for any realistic count of float inputs.
kt_obj_t math_fsum(kt_obj_t iterable) {
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    // sum holds the rounded running total and compensation the low parts it lost, while special
    // gathers infinities and NaNs apart from both.
    double sum = 0, compensation = 0, special = 0;
    bool any_special = false;
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        double x = float_arg(item);
        // A non-finite item must not reach sum or compensation, where it would turn the correction
        // term into NaN even for a plain infinity.
        if (!std::isfinite(x)) {
            special = any_special ? special + x : x;
            any_special = true;
            continue;
        }
        double t = sum + x;
        // Recovers what rounding dropped from t by subtracting from the larger operand first. With
        // sum 2**60 and x 1, t is still 2**60 and the lost 1 goes to compensation; adding -2**60
        // next leaves sum 0, and the final result is 1.
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    if (any_special) {
        if (std::isnan(special)) {
            // inf + -inf, unless a NaN was summed.
            iter = kt_getiter(iterable, &iter_buf);
            while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
                if (std::isnan(float_arg(item))) {
                    return new_float(NAN);
                }
            }
            kt_raise_ValueError(KT_ERROR_TEXT("-inf + inf in fsum"));
        }
        return new_float((kt_float_t)special);
    }
    double r = sum + compensation;
    // The range is tested only on the corrected total, so a running sum may pass the float limit
    // and come back.
    if (std::fabs(r) > FLT_MAX) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("intermediate overflow in fsum"));
    }
    return new_float((kt_float_t)r);
}
KT_DEFINE_CONST_FUN_OBJ_1(math_fsum_obj, math_fsum);

// ---- Rounding to int ----

kt_obj_t round_to_int(kt_obj_t x, qstr method, float (*f)(float)) {
    // Ints are returned without a trip through float, which would round large ones.
    if (kt_util_is_int(x)) {
        return kt_util_int_arg(x);
    }
    // Floats skip the method lookup. Other types may supply their own rounding, and whatever that
    // method returns is passed on unchanged.
    if (!kt_obj_is_float(x)) {
        kt_obj_t dest[2];
        kt_load_method_maybe(x, method, dest);
        if (dest[0] != KT_OBJ_NULL) {
            return kt_call_method_n_kw(0, 0, dest);
        }
    }
    // f rounds first, so the conversion receives a whole number: for -1.5, ceil and trunc give -1
    // and floor gives -2. Non-float types without the special method also end up here.
    return kt_obj_new_int_from_float(f(kt_obj_get_float(x)));
}

kt_obj_t math_ceil(kt_obj_t x) { return round_to_int(x, KT_QSTR___ceil__, ceilf); }
KT_DEFINE_CONST_FUN_OBJ_1(math_ceil_obj, math_ceil);
kt_obj_t math_floor(kt_obj_t x) { return round_to_int(x, KT_QSTR___floor__, floorf); }
KT_DEFINE_CONST_FUN_OBJ_1(math_floor_obj, math_floor);
kt_obj_t math_trunc(kt_obj_t x) { return round_to_int(x, KT_QSTR___trunc__, truncf); }
KT_DEFINE_CONST_FUN_OBJ_1(math_trunc_obj, math_trunc);

// ---- Classification and closeness ----

kt_obj_t math_isfinite(kt_obj_t x) { return kt_obj_new_bool(std::isfinite(float_arg(x))); }
KT_DEFINE_CONST_FUN_OBJ_1(math_isfinite_obj, math_isfinite);
// As float_arg does the conversion, an int beyond the float range raises OverflowError here and is
// not reported as infinite.
kt_obj_t math_isinf(kt_obj_t x) { return kt_obj_new_bool(std::isinf(float_arg(x))); }
KT_DEFINE_CONST_FUN_OBJ_1(math_isinf_obj, math_isinf);
kt_obj_t math_isnan(kt_obj_t x) { return kt_obj_new_bool(std::isnan(float_arg(x))); }
KT_DEFINE_CONST_FUN_OBJ_1(math_isnan_obj, math_isnan);

kt_obj_t math_isclose(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // A null default marks a tolerance the caller left out; it is replaced after parsing.
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_b, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_rel_tol, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_abs_tol, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[4];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    double a = float_arg(vals[0].u_obj), b = float_arg(vals[1].u_obj);
    double rel_tol = vals[2].u_obj == KT_OBJ_NULL ? 1e-9 : float_arg(vals[2].u_obj);
    double abs_tol = vals[3].u_obj == KT_OBJ_NULL ? 0.0 : float_arg(vals[3].u_obj);
    if (rel_tol < 0 || abs_tol < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("tolerances must be non-negative"));
    }
    // Must come before the infinity test, so that two infinities of the same sign count as close.
    if (a == b) {
        return kt_const_true;
    }
    // Without this, an infinite difference would compare as within a relative tolerance of an
    // infinite value.
    if (std::isinf(a) || std::isinf(b)) {
        return kt_const_false;
    }
    double diff = std::fabs(b - a);
    // The relative tolerance may be met against either value, which keeps the test symmetric: 100
    // and 111 with rel_tol 0.1 differ by 11, more than 10 but less than 11.1, so they are close. A
    // NaN makes each comparison false.
    return kt_obj_new_bool(diff <= std::fabs(rel_tol * b) || diff <= std::fabs(rel_tol * a) || diff <= abs_tol);
}
KT_DEFINE_CONST_FUN_OBJ_KW(math_isclose_obj, 2, math_isclose);

// ---- Neighbours, in the precision a float object keeps ----
// A float object keeps 30 of the 32 bits: its two lowest mantissa bits read back as copies of
// the two above them. The neighbours of a value are therefore the neighbouring 30-bit words.

constexpr uint32_t word_step = 4;

// Clears the two lowest bits and refills them from the two above, giving the value a float object
// reads back as. 0x3F800004 becomes 0x3F800005.
kt_float_t float_of_word(uint32_t bits) {
    bits = (bits & ~(word_step - 1)) | ((bits >> 2) & (word_step - 1));
    kt_float_t f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

kt_float_t next_toward(kt_float_t x, kt_float_t y) {
    if (std::isnan(x) || std::isnan(y)) {
        return NAN;
    }
    // Returns y rather than x, so stepping from 0.0 toward -0.0 gives -0.0.
    if (x == y) {
        return y;
    }
    // Zero needs its own case: its word has no smaller magnitude to step to, and the sign must
    // come from y. The result is the smallest non-zero value an object can hold.
    if (x == 0) {
        return std::copysign(float_of_word(word_step), y);
    }
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= ~(word_step - 1);
    // Float words order by magnitude, so adding a step moves away from zero and subtracting moves
    // toward it. From -2 toward 0, x < y is true and x > 0 is false, so the word shrinks. A step
    // past the largest finite word lands on infinity.
    bits = ((x < y) == (x > 0)) ? bits + word_step : bits - word_step;
    return float_of_word(bits);
}

kt_obj_t math_nextafter(kt_obj_t x, kt_obj_t y) { return new_float(next_toward(float_arg(x), float_arg(y))); }
KT_DEFINE_CONST_FUN_OBJ_2(math_nextafter_obj, math_nextafter);

// Measures the gap to the next value an object can hold, which is wider than a plain float's: from
// 1.0 the next word is 0x3F800005, so the gap is 5 * 2**-23, about 6e-7.
kt_obj_t math_ulp(kt_obj_t x_in) {
    kt_float_t x = std::fabs(float_arg(x_in));
    if (!std::isfinite(x)) {
        return new_float(x);
    }
    kt_float_t up = next_toward(x, INFINITY);
    // The largest finite value has only infinity above it, so the gap below it is used.
    if (std::isinf(up)) {
        return new_float(x - next_toward(x, 0));
    }
    return new_float(up - x);
}
KT_DEFINE_CONST_FUN_OBJ_1(math_ulp_obj, math_ulp);

// The word of a float constant, as kt_obj_new_float forms it, for the read-only table.
constexpr kt_obj_t float_word(float f) { return ((std::bit_cast<uint32_t>(f) & ~3u) | 2u) + 0x80800000u; }

// Maps the Python names to their objects. Constants are stored as ready-made object words, so
// float_word must agree bit for bit with what kt_obj_new_float produces: pi, 0x40490FDB, becomes
// 0x40490FDA after masking and setting bit 1, then 0xC0C90FDA after the addition. comb, factorial,
// gcd, isqrt, lcm, perm and prod come from modmath.h.
KT_CONSTINIT const kt_rom_map_elem_t math_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_math)},
    {KT_ROM_QSTR(KT_QSTR_acos), KT_ROM_PTR(&math_acos_obj)},
    {KT_ROM_QSTR(KT_QSTR_acosh), KT_ROM_PTR(&math_acosh_obj)},
    {KT_ROM_QSTR(KT_QSTR_asin), KT_ROM_PTR(&math_asin_obj)},
    {KT_ROM_QSTR(KT_QSTR_asinh), KT_ROM_PTR(&math_asinh_obj)},
    {KT_ROM_QSTR(KT_QSTR_atan), KT_ROM_PTR(&math_atan_obj)},
    {KT_ROM_QSTR(KT_QSTR_atan2), KT_ROM_PTR(&math_atan2_obj)},
    {KT_ROM_QSTR(KT_QSTR_atanh), KT_ROM_PTR(&math_atanh_obj)},
    {KT_ROM_QSTR(KT_QSTR_cbrt), KT_ROM_PTR(&math_cbrt_obj)},
    {KT_ROM_QSTR(KT_QSTR_ceil), KT_ROM_PTR(&math_ceil_obj)},
    {KT_ROM_QSTR(KT_QSTR_comb), KT_ROM_PTR(&math_comb_obj)},
    {KT_ROM_QSTR(KT_QSTR_copysign), KT_ROM_PTR(&math_copysign_obj)},
    {KT_ROM_QSTR(KT_QSTR_cos), KT_ROM_PTR(&math_cos_obj)},
    {KT_ROM_QSTR(KT_QSTR_cosh), KT_ROM_PTR(&math_cosh_obj)},
    {KT_ROM_QSTR(KT_QSTR_degrees), KT_ROM_PTR(&math_degrees_obj)},
    {KT_ROM_QSTR(KT_QSTR_dist), KT_ROM_PTR(&math_dist_obj)},
    {KT_ROM_QSTR(KT_QSTR_e), float_word((float)M_E)},
    {KT_ROM_QSTR(KT_QSTR_erf), KT_ROM_PTR(&math_erf_obj)},
    {KT_ROM_QSTR(KT_QSTR_erfc), KT_ROM_PTR(&math_erfc_obj)},
    {KT_ROM_QSTR(KT_QSTR_exp), KT_ROM_PTR(&math_exp_obj)},
    {KT_ROM_QSTR(KT_QSTR_exp2), KT_ROM_PTR(&math_exp2_obj)},
    {KT_ROM_QSTR(KT_QSTR_expm1), KT_ROM_PTR(&math_expm1_obj)},
    {KT_ROM_QSTR(KT_QSTR_fabs), KT_ROM_PTR(&math_fabs_obj)},
    {KT_ROM_QSTR(KT_QSTR_factorial), KT_ROM_PTR(&math_factorial_obj)},
    {KT_ROM_QSTR(KT_QSTR_floor), KT_ROM_PTR(&math_floor_obj)},
    {KT_ROM_QSTR(KT_QSTR_fmod), KT_ROM_PTR(&math_fmod_obj)},
    {KT_ROM_QSTR(KT_QSTR_frexp), KT_ROM_PTR(&math_frexp_obj)},
    {KT_ROM_QSTR(KT_QSTR_fsum), KT_ROM_PTR(&math_fsum_obj)},
    {KT_ROM_QSTR(KT_QSTR_gamma), KT_ROM_PTR(&math_gamma_obj)},
    {KT_ROM_QSTR(KT_QSTR_gcd), KT_ROM_PTR(&math_gcd_obj)},
    {KT_ROM_QSTR(KT_QSTR_hypot), KT_ROM_PTR(&math_hypot_obj)},
    {KT_ROM_QSTR(KT_QSTR_inf), float_word(INFINITY)},
    {KT_ROM_QSTR(KT_QSTR_isclose), KT_ROM_PTR(&math_isclose_obj)},
    {KT_ROM_QSTR(KT_QSTR_isfinite), KT_ROM_PTR(&math_isfinite_obj)},
    {KT_ROM_QSTR(KT_QSTR_isinf), KT_ROM_PTR(&math_isinf_obj)},
    {KT_ROM_QSTR(KT_QSTR_isnan), KT_ROM_PTR(&math_isnan_obj)},
    {KT_ROM_QSTR(KT_QSTR_isqrt), KT_ROM_PTR(&math_isqrt_obj)},
    {KT_ROM_QSTR(KT_QSTR_lcm), KT_ROM_PTR(&math_lcm_obj)},
    {KT_ROM_QSTR(KT_QSTR_ldexp), KT_ROM_PTR(&math_ldexp_obj)},
    {KT_ROM_QSTR(KT_QSTR_lgamma), KT_ROM_PTR(&math_lgamma_obj)},
    {KT_ROM_QSTR(KT_QSTR_log), KT_ROM_PTR(&math_log_obj)},
    {KT_ROM_QSTR(KT_QSTR_log10), KT_ROM_PTR(&math_log10_obj)},
    {KT_ROM_QSTR(KT_QSTR_log1p), KT_ROM_PTR(&math_log1p_obj)},
    {KT_ROM_QSTR(KT_QSTR_log2), KT_ROM_PTR(&math_log2_obj)},
    {KT_ROM_QSTR(KT_QSTR_modf), KT_ROM_PTR(&math_modf_obj)},
    {KT_ROM_QSTR(KT_QSTR_nan), KT_OBJ_FLOAT_NAN_WORD},
    {KT_ROM_QSTR(KT_QSTR_nextafter), KT_ROM_PTR(&math_nextafter_obj)},
    {KT_ROM_QSTR(KT_QSTR_perm), KT_ROM_PTR(&math_perm_obj)},
    {KT_ROM_QSTR(KT_QSTR_pi), float_word((float)M_PI)},
    {KT_ROM_QSTR(KT_QSTR_pow), KT_ROM_PTR(&math_pow_obj)},
    {KT_ROM_QSTR(KT_QSTR_prod), KT_ROM_PTR(&math_prod_obj)},
    {KT_ROM_QSTR(KT_QSTR_radians), KT_ROM_PTR(&math_radians_obj)},
    {KT_ROM_QSTR(KT_QSTR_remainder), KT_ROM_PTR(&math_remainder_obj)},
    {KT_ROM_QSTR(KT_QSTR_sin), KT_ROM_PTR(&math_sin_obj)},
    {KT_ROM_QSTR(KT_QSTR_sinh), KT_ROM_PTR(&math_sinh_obj)},
    {KT_ROM_QSTR(KT_QSTR_sqrt), KT_ROM_PTR(&math_sqrt_obj)},
    {KT_ROM_QSTR(KT_QSTR_tan), KT_ROM_PTR(&math_tan_obj)},
    {KT_ROM_QSTR(KT_QSTR_tanh), KT_ROM_PTR(&math_tanh_obj)},
    {KT_ROM_QSTR(KT_QSTR_tau), float_word((float)(2 * M_PI))},
    {KT_ROM_QSTR(KT_QSTR_trunc), KT_ROM_PTR(&math_trunc_obj)},
    {KT_ROM_QSTR(KT_QSTR_ulp), KT_ROM_PTR(&math_ulp_obj)},
};
KT_DEFINE_CONST_DICT(math_module_globals, math_module_globals_table);

} // namespace

// A const object at namespace scope has internal linkage unless declared extern first, so this
// line makes the module visible to other source files.
extern const kt_obj_module_t math_module;
KT_DEFINE_CONST_MODULE(math_module, math_module_globals);
KT_REGISTER_MODULE(KT_QSTR_math, math_module);
