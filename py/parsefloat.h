// Decimal text to single-precision floats, without the object model: the kernels under float
// literals, float(), complex() and the settings file.
#pragma once

#include <cstddef>

// x · 10^e, rounded once: x times 5^e in a pair of floats, then 2^e.
float kt_decimal_exp(int e, float x);

// (x_hi + x_lo) · 10^e as an unevaluated sum hi + lo (|lo| at most half an ulp of hi), exact to
// about 2^-44 relative while the result is a normal float: enough to round to the nearest
// float or the nearest decimal mantissa in one step.
struct kt_decimal_pair {
    float hi;
    float lo;
};
kt_decimal_pair kt_decimal_exp_pair(int e, float x_hi, float x_lo);

// Parses digits, an optional fraction and an optional exponent from str[0..len) (no sign, no
// "inf" or "nan": the caller handles those). Underscores are skipped. Returns the end of the
// number, or null when there is no digit before the exponent or the exponent has no digits.
const char *kt_parse_float_internal(const char *str, size_t len, float *result);
