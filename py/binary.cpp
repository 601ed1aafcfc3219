// Element packing shared by the typed arrays and struct.

#include "py/binary.h"

#include <cstring>

#include "py/objexcept.h"
#include "py/objint.h"
#include "py/runtime.h"

namespace {

// Byte i of the value, counted from the least significant, comes from the far end in big-endian
// order: 12 34 gives 0x34, then 0x12 << 8, so 0x1234. The result does not depend on the host's
// byte order or on the alignment of p. n must be at most 8, or the shift would pass the width of
// v.
uint64_t load_bytes(const uint8_t *p, size_t n, bool big_endian) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        v |= (uint64_t)p[big_endian ? n - 1 - i : i] << (8 * i);
    }
    return v;
}

// Bits of v above n bytes are dropped without notice, so the range has to be checked before this
// runs.
void store_bytes(uint8_t *p, size_t n, uint64_t v, bool big_endian) {
    for (size_t i = 0; i < n; ++i) {
        p[big_endian ? n - 1 - i : i] = (uint8_t)(v >> (8 * i));
    }
}

kt_obj_t new_int_from_u64(uint64_t v) {
    if (v <= (uint64_t)INT64_MAX) {
        return kt_obj_new_int_from_ll((long long)v);
    }
    // Above the signed range: (high << 32) | low with the integer operations.
    kt_obj_t high = kt_obj_new_int_from_uint((kt_uint_t)(v >> 32));
    kt_obj_t shifted = kt_binary_op(KT_BINARY_OP_LSHIFT, high, kt_obj_new_small_int(32));
    return kt_binary_op(KT_BINARY_OP_OR, shifted, kt_obj_new_int_from_uint((kt_uint_t)v));
}

KT_NORETURN void raise_out_of_range(int typecode) {
    if (typecode == KT_BYTEARRAY_TYPECODE) {
        kt_raise_ValueError(KT_ERROR_TEXT("byte must be in range(0, 256)"));
    }
    kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("value out of range for the item type"));
}

// The integer value as 64 bits, or false when it needs more than bits (signed or not).
bool int_bits(kt_obj_t value, size_t bits, bool is_signed, uint64_t *out) {
    if (kt_obj_is_small_int(value) || value == kt_const_false || value == kt_const_true) {
        int64_t v = kt_obj_get_int(value);
        *out = (uint64_t)v;
        // Negatives are refused before the cast would make them huge. With 8 bits, 255 >> 8 is 0
        // and fits, while 256 >> 8 is 1 and does not. Testing bits >= 64 first avoids a shift by
        // the full width.
        if (!is_signed) {
            return v >= 0 && (bits >= 64 || (uint64_t)v >> bits == 0);
        }
        // The shift keeps the sign bit and all above it, which must agree: for 8 bits, -128 >> 7
        // is -1 and fits, 128 >> 7 is 1 and -129 >> 7 is -2, so both fail.
        return bits >= 64 || (v >> (bits - 1)) == 0 || (v >> (bits - 1)) == -1;
    }
    if (!kt_obj_is_exact_type(value, &kt_type_int)) {
        kt_raise_TypeError_int_conversion(value);
    }
    // A big integer: its low 64 bits, and whether the bits above the item are only sign.
    kt_obj_t high = kt_binary_op(KT_BINARY_OP_RSHIFT, value, kt_obj_new_small_int(32));
    *out = ((uint64_t)(kt_uint_t)kt_obj_get_int_truncated(high) << 32) | (kt_uint_t)kt_obj_get_int_truncated(value);
    // *out is already written here, so it means nothing when the result is false. A signed item
    // keeps its own sign bit in the remainder: for 64 bits, 2**63 >> 63 is 1 and is refused.
    kt_obj_t rest = kt_binary_op(KT_BINARY_OP_RSHIFT, value, kt_obj_new_small_int((kt_int_t)(is_signed ? bits - 1 : bits)));
    if (!kt_obj_is_small_int(rest)) {
        return false;
    }
    kt_int_t r = kt_obj_small_int_value(rest);
    return is_signed ? (r == 0 || r == -1) : r == 0;
}

} // namespace

size_t kt_binary_get_size(int typecode) {
    switch (typecode) {
        case KT_BYTEARRAY_TYPECODE:
        case 'b':
        case 'B':
            return 1;
        case 'h':
        case 'H':
        case 'e':
            return 2;
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'f':
            return 4;
        case 'q':
        case 'Q':
        case 'd':
            return 8;
        default:
            return 0;
    }
}

// Float codes count as signed too, so pack and unpack deal with them before asking.
// KT_BYTEARRAY_TYPECODE is below 'a' and therefore unsigned.
bool kt_binary_is_signed(int typecode) { return typecode >= 'a' && typecode <= 'z'; }

bool kt_binary_is_float(int typecode) { return typecode == 'e' || typecode == 'f' || typecode == 'd'; }

// typecode must have a nonzero size; it is not checked here.
kt_obj_t kt_binary_unpack(int typecode, const uint8_t *p, bool big_endian) {
    size_t size = kt_binary_get_size(typecode);
    uint64_t bits = load_bytes(p, size, big_endian);
    switch (typecode) {
        case 'e':
            return kt_obj_new_float(kt_binary_half_to_float((uint16_t)bits));
        case 'f': {
            uint32_t w = (uint32_t)bits;
            float f;
            std::memcpy(&f, &w, sizeof(f));
            return kt_obj_new_float(f);
        }
        case 'd': {
            double d;
            std::memcpy(&d, &bits, sizeof(d));
            return kt_obj_new_float((kt_float_t)d);
        }
        default:
            break;
    }
    if (!kt_binary_is_signed(typecode)) {
        return new_int_from_u64(bits);
    }
    // Sign-extend from the item's width.
    unsigned shift = 64 - 8 * (unsigned)size;
    // Moves the item's top bit to bit 63, then shifts back arithmetically: for 'b', 0xff moves up
    // by 56 and returns as -1.
    int64_t v = (int64_t)(bits << shift) >> shift;
    return kt_obj_new_int_from_ll(v);
}

// The store comes last, so a value that raises leaves the bytes at p unchanged.
void kt_binary_pack(int typecode, uint8_t *p, kt_obj_t value, bool big_endian) {
    size_t size = kt_binary_get_size(typecode);
    uint64_t bits;
    switch (typecode) {
        case 'e':
            bits = kt_binary_float_to_half(kt_obj_get_float(value));
            break;
        case 'f': {
            float f = kt_obj_get_float(value);
            uint32_t w;
            std::memcpy(&w, &f, sizeof(w));
            bits = w;
            break;
        }
        case 'd': {
            double d = kt_obj_get_float(value);
            std::memcpy(&bits, &d, sizeof(bits));
            break;
        }
        default:
            if (!int_bits(value, 8 * size, kt_binary_is_signed(typecode), &bits)) {
                raise_out_of_range(typecode);
            }
            break;
    }
    store_bytes(p, size, bits, big_endian);
}

float kt_binary_half_to_float(uint16_t h) {
    uint32_t sign = (uint32_t)(h & 0x8000) << 16;
    uint32_t exp = (h >> 10) & 0x1f;
    uint32_t mant = h & 0x3ff;
    uint32_t bits;
    if (exp == 0x1f) {
        bits = sign | 0x7f800000 | (mant << 13); // infinity or NaN
    } else if (exp != 0) {
        // 112 is the difference of the exponent biases, 127 - 15: 1.0 is 0x3c00, whose exponent 15
        // becomes 127.
        bits = sign | ((exp + 112) << 23) | (mant << 13);
    } else if (mant == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa.
        int e = -1;
        // Ends because mant is nonzero here. For h = 1 it takes ten shifts, leaving e = 9 and
        // exponent 103, which is 2**-24. The bit that reaches 0x400 becomes the implicit one and
        // is masked off.
        do {
            ++e;
            mant <<= 1;
        } while ((mant & 0x400) == 0);
        bits = sign | ((uint32_t)(112 - e) << 23) | ((mant & 0x3ff) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

uint16_t kt_binary_float_to_half(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    uint16_t sign = (uint16_t)((bits >> 16) & 0x8000);
    int32_t exp = (int32_t)((bits >> 23) & 0xff);
    uint32_t mant = bits & 0x7fffff;
    if (exp == 0xff) {
        // A NaN keeps only its sign and gets a fixed mantissa bit, since shifting its payload down
        // could leave zero, which would read as infinity.
        return (uint16_t)(sign | 0x7c00 | (mant != 0 ? 0x200 : 0));
    }
    int32_t half_exp = exp - 127 + 15;
    if (half_exp >= 0x1f) {
        return (uint16_t)(sign | 0x7c00);
    }
    uint32_t full = mant | 0x800000; // the implicit bit
    uint32_t shift;
    if (half_exp <= 0) {
        // Subnormal half (or zero): shift the mantissa further down.
        if (half_exp < -10) {
            // Below 2**-25, less than half the smallest subnormal, so it rounds to a signed zero.
            return sign;
        }
        // The implicit bit stays in full because a subnormal stores it explicitly: 2**-15 has
        // half_exp 0, and 0x800000 >> 14 gives 0x200.
        shift = (uint32_t)(14 - half_exp);
        half_exp = 0;
    } else {
        shift = 13;
        full &= 0x7fffff;
    }
    uint32_t kept = full >> shift;
    uint32_t rest = full & ((1u << shift) - 1);
    uint32_t half_point = 1u << (shift - 1);
    if (rest > half_point || (rest == half_point && (kept & 1))) {
        ++kept; // may carry into the exponent, which is what rounding up should do
    }
    // The sum must be an addition, as an OR would lose the carry for an odd exponent. 65520.0 has
    // half_exp 30 and kept 0x3ff with an exact tie; it rounds to 0x400 and the sum is 0x7c00,
    // infinity.
    return (uint16_t)(sign | (((uint32_t)half_exp << 10) + kept));
}
