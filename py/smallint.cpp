// Floor division and modulo of small-int values: the quotient rounds toward negative infinity
// and the remainder takes the divisor's sign.

#include "py/smallint.h"

kt_int_t kt_small_int_floor_divide(kt_int_t a, kt_int_t b) {
    if (a < 0 && b >= 0) {
        a = a + 1 - b;
    } else if (a >= 0 && b < 0) {
        a = a - 1 - b;
    }
    // Small-int values are 31-bit, so the adjusted dividend and -a cannot overflow 32 bits.
    return b == -1 ? -a : a / b;
}

kt_int_t kt_small_int_modulo(kt_int_t a, kt_int_t b) {
    kt_int_t r = b == -1 ? 0 : a % b;
    if (r != 0 && ((r < 0) != (b < 0))) {
        r += b;
    }
    return r;
}
