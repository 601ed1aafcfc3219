// The methods of float (is_integer, as_integer_ratio, hex, fromhex, conjugate) and its number
// attributes real and imag. hex and fromhex write and read the value as CPython's doubles
// look: every single-precision value is exactly one of them.

#include <cmath>

#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/objint.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Converts single-precision floats exactly to integer ratios and hexadecimal text, and parses such
// text back. Both conversions out take the value apart with frexp after dealing with nan, infinity
// and zero. In the other direction, float_fromhex scans the text, feeds digits to a hex_digits
// accumulator and hands that, with the written exponent, to round_to_float. The methods are
// published through a constant class table, and kt_obj_float_attr answers real and imag itself and
// sends other names on to that table. Nothing is kept between calls.
kt_obj_t float_is_integer(kt_obj_t self) {
    kt_float_t f = kt_obj_float_get(self);
    return kt_obj_new_bool(std::isfinite(f) && std::floor(f) == f);
}
KT_DEFINE_CONST_FUN_OBJ_1(float_is_integer_obj, float_is_integer);

// The lowest terms: an odd numerator over a power of two, or an integer over 1.
kt_obj_t float_as_integer_ratio(kt_obj_t self) {
    kt_float_t f = kt_obj_float_get(self);
    if (std::isinf(f)) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("cannot convert Infinity to integer ratio"));
    }
    if (std::isnan(f)) {
        kt_raise_ValueError(KT_ERROR_TEXT("cannot convert NaN to integer ratio"));
    }
    int exp = 0;
    // frexp gives a fraction of magnitude 0.5 up to 1, so scaling by 2^24 turns all the bits of a
    // single-precision value into an integer with nothing lost.
    kt_int_t mantissa = f == 0.0f ? 0 : (kt_int_t)std::ldexp(std::frexp(f, &exp), 24);
    exp = f == 0.0f ? 0 : exp - 24;
    // Halving stops at exp 0, since a value with no fractional part already has denominator 1. For
    // 0.75 the mantissa starts as 12582912 with exp -24, and 22 halvings leave 3 and -2, giving
    // (3, 4).
    while (mantissa != 0 && mantissa % 2 == 0 && exp < 0) {
        mantissa /= 2;
        ++exp;
    }
    kt_obj_t ratio[2] = {kt_obj_new_int(mantissa), kt_obj_new_small_int(1)};
    kt_obj_t shift = kt_obj_new_small_int(exp < 0 ? -exp : exp);
    // Only one side is shifted: the denominator for a negative exp, otherwise the numerator. The
    // generic operator is used because the result can outgrow a machine word: 2^100 arrives here
    // as 2^23 with a shift of 77.
    ratio[exp < 0 ? 1 : 0] = kt_binary_op(KT_BINARY_OP_LSHIFT, ratio[exp < 0 ? 1 : 0], shift);
    return kt_obj_new_tuple(2, ratio);
}
KT_DEFINE_CONST_FUN_OBJ_1(float_as_integer_ratio_obj, float_as_integer_ratio);

// Writes the lowest digits * 4 bits, highest digit first, and keeps leading zeros so that the
// width is fixed.
void add_hex_digits(vstr_t *out, uint64_t value, int digits) {
    static const char hex[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; --i) {
        vstr_add_byte(out, (uint8_t)hex[(value >> (4 * i)) & 15]);
    }
}

// [-]0x1.<13 hex digits>p<exponent>, 0x0.0p+0 for zero, inf and nan as they are.
kt_obj_t float_hex(kt_obj_t self) {
    double d = kt_obj_float_get(self);
    vstr_t out;
    kt_print_t print;
    // print writes into out, so text sent through print and bytes added to out directly land in
    // one buffer in call order.
    vstr_init_print(&out, 24, &print);
    if (std::isnan(d)) {
        kt_print_str(&print, "nan");
    } else {
        // The sign bit is tested rather than d < 0 so that negative zero keeps its sign and prints
        // as -0x0.0p+0.
        if (std::signbit(d)) {
            kt_print_str(&print, "-");
            d = -d;
        }
        if (std::isinf(d)) {
            kt_print_str(&print, "inf");
        } else if (d == 0.0) {
            kt_print_str(&print, "0x0.0p+0");
        } else {
            int exp;
            // The leading digit can be a fixed 1 because even the smallest single-precision
            // subnormal is a normal double. For 3.0, frexp gives 0.75 and exp 2, so fraction is
            // 0.5 and the text is 0x1.8000000000000p+1.
            double fraction = std::frexp(d, &exp) * 2.0 - 1.0; // d = (1 + fraction) * 2^(exp - 1)
            kt_print_str(&print, "0x1.");
            add_hex_digits(&out, (uint64_t)std::ldexp(fraction, 52), 13);
            kt_printf(&print, "p%c%d", exp - 1 < 0 ? '-' : '+', std::abs(exp - 1));
        }
    }
    return kt_obj_new_str_from_utf8_vstr(&out);
}
KT_DEFINE_CONST_FUN_OBJ_1(float_hex_obj, float_hex);

KT_NORETURN void raise_bad_hex() {
    kt_raise_ValueError(KT_ERROR_TEXT("invalid hexadecimal floating-point string"));
}

// Matches a prefix without regard to case; word must be in lower case. Text may follow the match,
// so callers check the length themselves.
bool word_at(const char *p, const char *end, const char *word) {
    for (; *word != '\0'; ++p, ++word) {
        if (p == end || (*p | 0x20) != *word) {
            return false;
        }
    }
    return true;
}

// The digits as mantissa * 2^exp: the first 60 bits of them kept, any non-zero bit dropped after
// them noted in sticky.
struct hex_digits {
    uint64_t mantissa = 0;
    int exp = 0;
    bool sticky = false;
    size_t count = 0;
    void add(int digit, bool after_point) {
        ++count;
        // There is room for another digit while the top bits are clear. Leading zeros use none of
        // it, so 15 significant digits are kept. A kept digit after the point lowers exp by 4, and
        // a dropped one before it raises exp by 4: "1.8" becomes 24 * 2^-4.
        if (mantissa >> 56 == 0) {
            mantissa = mantissa * 16 + (uint64_t)digit;
            exp -= after_point ? 4 : 0;
        } else {
            sticky = sticky || digit != 0;
            exp += after_point ? 0 : 4;
        }
    }
};

// Rounds mantissa * 2^exp to single precision, to nearest with ties to even.
kt_float_t round_to_float(const hex_digits &h, long exp) {
    uint64_t m = h.mantissa;
    // Zero has to leave early, as the leading-zero count below is undefined for it; this also
    // makes zero with a huge exponent plain zero.
    if (m == 0) {
        return 0.0f;
    }
    int excess = 64 - __builtin_clzll(m) - 24;
    if (excess > 0) {
        uint64_t rest = m & ((1ull << excess) - 1), half = 1ull << (excess - 1);
        m >>= excess;
        exp += excess;
        // sticky tells a true tie from a value just above it. 0x1000001 is a tie and rounds down
        // to the even 0x800000, but with a non-zero dropped digit it rounds up.
        if (rest > half || (rest == half && (h.sticky || (m & 1)))) {
            ++m;
        }
    }
    // Both limits lie far outside the float range, so they do not change the result; they keep the
    // exponent small enough for the cast to int.
    if (exp > 200) {
        return INFINITY;
    }
    return std::ldexp((kt_float_t)m, (int)(exp < -300 ? -300 : exp));
}

// float.fromhex(text), a class method.
kt_obj_t float_fromhex(kt_obj_t cls, kt_obj_t text_in) {
    (void)cls;
    size_t len;
    const char *p = kt_obj_str_get_data(text_in, &len), *end = p + len;
    while (p < end && unichar_isspace((uint8_t)*p)) {
        ++p;
    }
    while (end > p && unichar_isspace((uint8_t)end[-1])) {
        --end;
    }
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) {
        ++p;
    }
    kt_float_t value;
    // The length test rejects text such as "info", which word_at alone would accept.
    if (word_at(p, end, "inf") && (end - p == 3 || (end - p == 8 && word_at(p, end, "infinity")))) {
        value = INFINITY;
    } else if (end - p == 3 && word_at(p, end, "nan")) {
        value = NAN;
    } else {
        if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
            p += 2;
        }
        hex_digits h;
        bool after_point = false;
        for (; p < end && (unichar_isxdigit((uint8_t)*p) || (*p == '.' && !after_point)); ++p) {
            if (*p == '.') {
                after_point = true;
            } else {
                h.add(unichar_xdigit_value((uint8_t)*p), after_point);
            }
        }
        long exp = 0;
        if (p < end && (*p | 0x20) == 'p') {
            bool exp_negative = ++p < end && *p == '-';
            p += p < end && (*p == '-' || *p == '+');
            if (p == end) {
                raise_bad_hex();
            }
            for (; p < end && unichar_isdigit((uint8_t)*p); ++p) {
                // Further digits are read but ignored once exp reaches 100000, which keeps a long
                // exponent from overflowing.
                exp = exp < 100000 ? exp * 10 + (*p - '0') : exp;
            }
            exp = exp_negative ? -exp : exp;
        }
        // Fails when no digit was seen, as in "0x" or ".", and when something is left over, such
        // as a second point.
        if (h.count == 0 || p != end) {
            raise_bad_hex();
        }
        value = round_to_float(h, h.exp + exp);
        // Only parsed digits are checked here; a written "inf" took the branch above and is
        // accepted.
        if (std::isinf(value)) {
            kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("hexadecimal value too large to represent as a float"));
        }
    }
    return kt_obj_new_float(negative ? -value : value);
}
KT_DEFINE_CONST_FUN_OBJ_2(float_fromhex_fun_obj, float_fromhex);
KT_CONSTINIT const kt_obj_static_class_method_t float_fromhex_obj = {{&kt_type_classmethod},
                                                                   KT_ROM_PTR(&float_fromhex_fun_obj)};

kt_obj_t float_conjugate(kt_obj_t self) { return self; }
KT_DEFINE_CONST_FUN_OBJ_1(float_conjugate_obj, float_conjugate);

KT_CONSTINIT const kt_rom_map_elem_t float_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_is_integer), KT_ROM_PTR(&float_is_integer_obj)},
    {KT_ROM_QSTR(KT_QSTR_as_integer_ratio), KT_ROM_PTR(&float_as_integer_ratio_obj)},
    {KT_ROM_QSTR(KT_QSTR_hex), KT_ROM_PTR(&float_hex_obj)},
    {KT_ROM_QSTR(KT_QSTR_fromhex), KT_ROM_PTR(&float_fromhex_obj)},
    {KT_ROM_QSTR(KT_QSTR_conjugate), KT_ROM_PTR(&float_conjugate_obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_float_locals_dict, float_locals_dict_table);

void kt_obj_float_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // A non-null dest[0] means a store or delete; leaving it untouched refuses the request.
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    if (attr == KT_QSTR_real) {
        dest[0] = self;
    } else if (attr == KT_QSTR_imag) {
        dest[0] = kt_obj_new_float(0.0f);
    } else {
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}
