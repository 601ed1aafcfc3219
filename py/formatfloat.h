// Single-precision floats to text, without the object model: the kernel under repr(), str(),
// '%' formatting and format().
#pragma once

#include <cstddef>
#include <cstdint>

// Writes f into buf (buf_size bytes, NUL included) and returns the length of the text.
// fmt is 'e', 'f' or 'g' in either case (the case also selects "e"/"E" and "inf"/"INF");
// prec < 0 means 6, and 99 asks for the shortest text that reads back as the same value once
// stored in an object word (whose float drops its two lowest mantissa bits). sign is 0, '+'
// or ' ': what a positive value starts with.
size_t kt_format_float(char *buf, size_t buf_size, char fmt, int prec, float f, char sign);

// Flags of kt_format_mantissa.
enum {
    KT_FORMAT_EXPONENT = 1, // always write an exponent
    KT_FORMAT_GENERAL = 2,  // fixed notation for moderate exponents, no trailing zeros
    KT_FORMAT_FIXED = 4,    // never write an exponent
    KT_FORMAT_LOWER = 0x20, // 'e' rather than 'E'
};
#define KT_FORMAT_POINT_WRITTEN 255

// Writes the n-digit decimal `mantissa` (left-padded with zeros) at buf[out], with the point
// after digit `dec` (counting from 0; KT_FORMAT_POINT_WRITTEN when already written), then
// `trailing_zeros` zeros and, unless fixed, the exponent `e`. General notation moves the point
// for 0 < e < limit and for -4 <= e < 0. Never writes past buf[cap - 2]; returns the new end.
size_t kt_format_mantissa(uint32_t mantissa, size_t cap, char *buf, size_t out, int n, int limit, int trailing_zeros,
                          int dec, int e, int flags);
