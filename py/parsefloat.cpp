// The mantissa is gathered in 32 bits; digits that no longer fit are counted as zeros, and the
// decimal exponent is applied once at the end.
#include "py/parsefloat.h"

#include <cmath>
#include <cstdint>

// 5^k = (hi + lo) · 2^exponent, hi + lo in [1, 2).
struct kt_power_of_five {
    float hi;
    float lo;
    int exponent;
};
#include "genhdr/powers_of_five.generated.h"

namespace {

// Exact sums and products of floats as pairs (the rounding error kept in `lo`). They rely on
// round-to-nearest single precision without fused multiply-add contraction.
struct float_pair {
    float hi;
    float lo;
};

float_pair two_sum(float a, float b) {
    float s = a + b;
    float b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}

float_pair split(float a) {
    float c = 4097.0f * a;  // 2^12 + 1: halves of 12 bits
    float hi = c - (c - a);
    return {hi, a - hi};
}

float_pair two_product(float a, float b) {
    float p = a * b;
    float_pair x = split(a), y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// While the mantissa is at most this, ×10 + 9 still fits in 32 bits.
constexpr uint32_t MANTISSA_ROOM = 429496727;
constexpr int EXPONENT_LIMIT = 107374180;

enum class part { integer, fraction, exponent };

struct decimal {
    uint32_t mantissa = 0;
    int pending_integer_zeros = 0;
    int pending_fraction_zeros = 0;
    int adjust = 0;
    bool digits = false;

    bool room() const { return mantissa <= MANTISSA_ROOM; }

    void digit(int d, part where) {
        digits = true;
        if (d == 0 || !room()) {
            if (where == part::integer) pending_integer_zeros++;
            else pending_fraction_zeros++;
            return;
        }
        for (; pending_integer_zeros > 0; pending_integer_zeros--) {
            if (room()) mantissa *= 10;
            else adjust++;
        }
        for (; pending_fraction_zeros > 0; pending_fraction_zeros--) {
            if (room()) {
                mantissa *= 10;
                adjust--;
            }
        }
        if (room()) {
            mantissa = mantissa * 10 + uint32_t(d);
            if (where == part::fraction) adjust--;
        } else if (where == part::integer) {
            adjust++;
        }
    }
};

}  // namespace

kt_decimal_pair kt_decimal_exp_pair(int e, float x_hi, float x_lo) {
    if ((x_hi == 0 && x_lo == 0) || !std::isfinite(x_hi)) return {x_hi, 0};
    // Beyond the table the result is infinite or zero for any float; get there in table steps.
    while (e > KT_POWERS_OF_FIVE_HIGH) {
        x_hi = kt_decimal_exp_pair(KT_POWERS_OF_FIVE_HIGH, x_hi, x_lo).hi;
        x_lo = 0;
        e -= KT_POWERS_OF_FIVE_HIGH;
    }
    while (e < KT_POWERS_OF_FIVE_LOW) {
        x_hi = kt_decimal_exp_pair(KT_POWERS_OF_FIVE_LOW, x_hi, x_lo).hi;
        x_lo = 0;
        e -= KT_POWERS_OF_FIVE_LOW;
    }
    if ((x_hi == 0 && x_lo == 0) || !std::isfinite(x_hi)) return {x_hi, 0};
    // Both factors in [0.5, 2), so that the exact product neither overflows nor underflows.
    int k;
    float m_hi = frexpf(x_hi, &k), m_lo = ldexpf(x_lo, -k);
    const kt_power_of_five &p = kt_powers_of_five[e - KT_POWERS_OF_FIVE_LOW];
    float_pair product = two_product(m_hi, p.hi);
    float rest = product.lo + (m_hi * p.lo + (m_lo * p.hi + m_lo * p.lo));
    float_pair sum = two_sum(product.hi, rest);
    // ldexpf, not the exponent field: that would wrap for large |e| and for subnormals.
    int shift = p.exponent + e + k;
    return {ldexpf(sum.hi, shift), ldexpf(sum.lo, shift)};
}

float kt_decimal_exp(int e, float x) {
    if (e == 0 || x == 0) return x;
    return kt_decimal_exp_pair(e, x, 0).hi;
}

const char *kt_parse_float_internal(const char *str, size_t len, float *result) {
    const char *end = str + len;
    const char *p = str;
    decimal d;
    part where = part::integer;
    int exponent = 0;
    bool exponent_neg = false, exponent_digits = false;
    for (; p < end; p++) {
        char c = *p;
        if (c == '_') continue;
        if (c >= '0' && c <= '9') {
            if (where == part::exponent) {
                exponent_digits = true;
                if (exponent <= EXPONENT_LIMIT) exponent = exponent * 10 + (c - '0');
            } else {
                d.digit(c - '0', where);
            }
        } else if (c == '.' && where == part::integer) {
            where = part::fraction;
        } else if ((c == 'e' || c == 'E') && where != part::exponent) {
            where = part::exponent;
            if (p + 1 < end && (p[1] == '+' || p[1] == '-')) exponent_neg = *++p == '-';
        } else {
            break;
        }
    }
    // "." and "e5" are not numbers, and neither is "1e" or "1e+".
    if (!d.digits || (where == part::exponent && !exponent_digits)) return nullptr;
    int64_t scale = int64_t(d.pending_integer_zeros) + d.adjust + (exponent_neg ? -exponent : exponent);
    if (scale > EXPONENT_LIMIT) scale = EXPONENT_LIMIT;  // far beyond the float range either way
    if (scale < -EXPONENT_LIMIT) scale = -EXPONENT_LIMIT;
    // The 32-bit mantissa as two floats that hold it exactly, so it is rounded only once.
    float hi = float(d.mantissa);
    float lo = float(int64_t(d.mantissa) - int64_t(hi));
    *result = kt_decimal_exp_pair(int(scale), hi, lo).hi;
    return p;
}
