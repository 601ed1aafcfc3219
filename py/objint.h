// Integer objects. `int` has two forms: small ints inside the object word and, for every
// other value, a heap object holding an arbitrary-precision magnitude. Binary operators hand
// back a small int whenever the result fits; unary operators and conversions may leave a
// small value in a big int, which compares, hashes and prints the same.
#pragma once

#include "py/mpz.h"
#include "py/obj.h"

struct kt_obj_int_t {
    kt_obj_base_t base;
    mpz_t mpz;
};

kt_obj_t kt_obj_new_int(kt_int_t value);
kt_obj_t kt_obj_new_int_from_uint(kt_uint_t value);
kt_obj_t kt_obj_new_int_from_ll(long long value);
// Always an integer object, whatever the value.
kt_obj_t kt_obj_new_int_from_ull(unsigned long long value);
// Truncates toward zero; OverflowError for infinity, ValueError for NaN.
kt_obj_t kt_obj_new_int_from_float(kt_float_t value);
// The digits at *str (base 2-36) as an integer object; advances *str past the digits used.
kt_obj_t kt_obj_new_int_from_str_len(const char **str, size_t len, bool neg, unsigned base);
// An integer object holding value even though it fits a small int: the operator dispatch
// redoes an overflowing small-int operation on it.
kt_obj_t kt_int_promote(kt_int_t value);

// OverflowError when the value needs more than 31 bits of magnitude.
kt_int_t kt_obj_int_get_checked(kt_obj_t self);
// The low 32 bits of the two's-complement value.
kt_int_t kt_obj_int_get_truncated(kt_obj_t self);
int kt_obj_int_sign(kt_obj_t self);
// The nearest single-precision float; infinity beyond the float range.
kt_float_t kt_obj_int_as_float(kt_obj_t self);
// An int made a float for arithmetic: beyond even double precision's range, where CPython's
// conversion fails, OverflowError; short of it single precision may still give infinity.
kt_float_t kt_obj_int_as_float_operand(kt_obj_t self);

// int's methods and its number attributes (real, imag, numerator, denominator), which bool
// shares.
extern struct kt_obj_dict_t kt_int_locals_dict;
void kt_obj_int_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);

// The operator slots, also reached with a small-int left operand.
kt_obj_t kt_obj_int_unary_op(kt_unary_op_t op, kt_obj_t self);
kt_obj_t kt_obj_int_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
// The right operand a number's operator slot works with: for a comparison or divmod, an
// instance of a user subclass of int, float or complex stands for its native value (these
// operators are not reflected, so the subclass would never be asked); otherwise rhs itself.
kt_obj_t kt_obj_number_operand(kt_binary_op_t op, kt_obj_t rhs);

// Bytes a text of a num_bits-bit magnitude may need, sign, prefix, separators and NUL included.
size_t kt_int_format_size(size_t num_bits, int base, const char *prefix, char comma);
// Text of self in base with prefix after the sign and comma every 3 (base 10) or 4 digits.
// Writes into *buf (replacing it with a heap buffer when too small) and returns the start of
// the text; *fmt_size is its length.
char *kt_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, kt_obj_t self, int base,
                           const char *prefix, char base_char, char comma);
