// Integer objects. A provisional form: values that do not fit a small int are held in 64 bits
// until the arbitrary-precision integers replace it.
#pragma once

#include "py/obj.h"

struct kt_obj_int_t {
    kt_obj_base_t base;
    long long val;
};

kt_obj_t kt_obj_new_int(kt_int_t value);
kt_obj_t kt_obj_new_int_from_uint(kt_uint_t value);
kt_obj_t kt_obj_new_int_from_ll(long long value);
kt_int_t kt_obj_int_get_checked(kt_obj_t self);
kt_int_t kt_obj_int_get_truncated(kt_obj_t self);
int kt_obj_int_sign(kt_obj_t self);

// Bytes a text of the integer may need, sign, prefix and separators included.
size_t kt_int_format_size(size_t num_bits, int base, const char *prefix, char comma);
// Text of self in base with prefix after the sign and comma every 3 (base 10) or 4 digits.
// Writes into *buf (growing it on the heap when too small) and returns the start of the text.
char *kt_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, kt_obj_t self, int base,
                           const char *prefix, char base_char, char comma);
