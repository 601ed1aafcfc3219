// Arbitrary-precision integers on 16-bit digits. Magnitude routines (mpn_*) work on digit arrays;
// the mpz_* functions add signs, sizing and aliasing of destination and operands.
#include "py/mpz.h"

#include <cmath>
#include <cstring>

#include "py/misc.h"
#include "py/mpn.h"
#include "supervisor/shared/background_callback.h"

namespace {

constexpr uint32_t DIG_MASK = 0xFFFF;
constexpr size_t MAX_ALLOC = (size_t(1) << 30) - 1;  // the width of the alloc field

// ---- Magnitudes ----

int leading_zero_bits(mpz_dig_t d) {
    // Widening to 32 bits puts 16 extra zeros on top, which the subtraction removes: 0x00FF has 24
    // leading zeros as a word and 8 as a digit. d must be non-zero, because __builtin_clz is
    // undefined for 0.
    return __builtin_clz(uint32_t(d)) - 16;
}

// ---- Sizing ----

void mpz_need_dig(mpz_t *z, size_t need) {
    // Existing digits survive growth, but a reallocation may move them, so callers read z->dig
    // again afterwards. A request for 0 digits returns here and can leave dig null.
    if (need <= z->alloc) return;
    if (z->fixed_dig) __builtin_trap();  // a caller's buffer is only ever an operand
    if (need < 2) need = 2;
    if (need > MAX_ALLOC) m_malloc_fail(need * sizeof(mpz_dig_t));
    // Digits hold no pointers: the collector never looks into them (a reallocation keeps that).
    z->dig = z->alloc == 0 ? (mpz_dig_t *)m_malloc_without_collect(need * sizeof(mpz_dig_t))
                           : m_renew(mpz_dig_t, z->dig, z->alloc, need);
    // Reached only when the buffer was replaced; len is left to the caller.
    z->alloc = need;
}

void set_zero(mpz_t *z) {
    z->len = 0;
    z->neg = 0;
}

void set_from_magnitude(mpz_t *z, bool neg, uint64_t mag) {
    // Counts the 16-bit digits up to the highest set bit, so the stored length is already trimmed;
    // zero gives n = 0.
    size_t n = 0;
    for (uint64_t m = mag; m; m >>= 16) n++;
    mpz_need_dig(z, n);
    for (size_t i = 0; i < n; i++, mag >>= 16) z->dig[i] = mpz_dig_t(mag);
    z->len = n;
    // Zero is kept without a sign; mpz_cmp depends on this, as it decides on the signs first.
    z->neg = neg && n > 0;
}

// A heap copy of src, for an operand that aliases the destination.
void init_copy(mpz_t *copy, const mpz_t *src) {
    // The copy owns its own digits, so the caller must release it with mpz_deinit.
    mpz_init_zero(copy);
    mpz_set(copy, src);
}

// dest = a + b, with b's sign given.
void add_signed(mpz_t *dest, const mpz_t *a, const mpz_t *b, bool b_neg) {
    // Works on sign and magnitude: equal signs add the magnitudes, different signs subtract the
    // smaller from the larger. The sign is a parameter so that mpz_sub_inpl can pass it flipped
    // without changing b.
    bool a_neg = a->neg;
    // Puts the larger magnitude in a, as mpn_add needs alen >= blen and mpn_sub needs a >= b. Each
    // sign moves with its operand, so a_neg is then the sign of the result.
    if (mpn_cmp(a->dig, a->len, b->dig, b->len) < 0) {
        const mpz_t *t = a;
        a = b;
        b = t;
        bool tn = a_neg;
        a_neg = b_neg;
        b_neg = tn;
    }
    // The lengths are taken before dest changes. The digit pointers are read only after
    // mpz_need_dig, so if dest is an operand its moved buffer is the one used.
    size_t alen = a->len, blen = b->len;
    size_t len;
    if (a_neg == b_neg) {
        mpz_need_dig(dest, alen + 1);
        len = mpn_add(dest->dig, a->dig, alen, b->dig, blen);
    } else {
        mpz_need_dig(dest, alen);
        len = mpn_sub(dest->dig, a->dig, alen, b->dig, blen);
    }
    dest->len = len;
    // Equal magnitudes of opposite sign cancel to length 0, which must not carry a sign.
    dest->neg = a_neg && len > 0;
}

// Adds one to the magnitude.
void magnitude_increment(mpz_t *z) {
    // Room for a carry out of the top digit is reserved first: 0xFFFF becomes the two digits
    // 0x0000, 0x0001.
    mpz_need_dig(z, z->len + 1);
    size_t i = 0;
    while (i < z->len && z->dig[i] == DIG_MASK) z->dig[i++] = 0;
    // Here every digit was 0xFFFF, or there were none: zero becomes the single digit 1.
    if (i == z->len) z->dig[z->len++] = 1;
    else z->dig[i]++;
}

// Subtracts one from a non-zero magnitude.
void magnitude_decrement(mpz_t *z) {
    // The borrow runs through the low zero digits to the first non-zero one: digits 0x0000, 0x0001
    // become 0xFFFF, 0x0000, then trim to one digit. On zero the loop would find no digit to stop
    // at.
    size_t i = 0;
    while (z->dig[i] == 0) z->dig[i++] = DIG_MASK;
    z->dig[i]--;
    z->len = mpn_trim(z->dig, z->len);
}

enum class bit_op { and_, or_, xor_ };

// Digit by digit on the two's-complement forms, converting negative operands and a negative
// result on the fly with running carries.
void bitwise(mpz_t *dest, const mpz_t *a, const mpz_t *b, bit_op op) {
    bool an = a->neg, bn = b->neg;
    // The result's sign is the same operation applied to the two sign bits, since a negative
    // number has endless one bits above its magnitude.
    bool rn = op == bit_op::and_ ? an && bn : op == bit_op::or_ ? an || bn : an != bn;
    size_t alen = a->len, blen = b->len;
    // The extra digit holds a magnitude that outgrows both operands: -0xFFFF & -2 is -0x10000,
    // which needs two digits where each operand has one.
    size_t n = (alen > blen ? alen : blen) + 1;
    mpz_need_dig(dest, n);
    // Negation is inversion plus one, so the carry of each negative number starts at 1 and passes
    // from digit to digit.
    uint32_t ca = an, cb = bn, cr = rn;
    for (size_t i = 0; i < n; i++) {
        // Both operand digits are read before digit i of dest is written, so dest may be either
        // operand. Past its length an operand supplies zeros, which the inversion turns into sign
        // digits if it is negative.
        uint32_t da = i < alen ? a->dig[i] : 0, db = i < blen ? b->dig[i] : 0;
        if (an) {
            da = (~da & DIG_MASK) + ca;
            ca = da >> 16;
            da &= DIG_MASK;
        }
        if (bn) {
            db = (~db & DIG_MASK) + cb;
            cb = db >> 16;
            db &= DIG_MASK;
        }
        uint32_t r = op == bit_op::and_ ? da & db : op == bit_op::or_ ? da | db : da ^ db;
        if (rn) {
            r = (~r & DIG_MASK) + cr;
            cr = r >> 16;
            r &= DIG_MASK;
        }
        dest->dig[i] = mpz_dig_t(r);
    }
    dest->len = mpn_trim(dest->dig, n);
    dest->neg = rn && dest->len > 0;
}

// `count` bits of the magnitude from bit `pos` (count <= 32).
uint32_t magnitude_bits(const mpz_t *z, size_t pos, int count) {
    // Three digits give 48 bits, enough for 32 bits starting at up to bit 15 of the first digit.
    // Digits above the top read as zero.
    uint64_t v = 0;
    size_t first = pos / 16;
    for (int k = 2; k >= 0; k--) {
        size_t i = first + size_t(k);
        v = (v << 16) | (i < z->len ? z->dig[i] : 0);
    }
    return uint32_t((v >> (pos % 16)) & ((uint64_t(1) << count) - 1));
}

bool magnitude_has_bits_below(const mpz_t *z, size_t pos) {
    // Checks the whole digits below pos, then the low pos % 16 bits of the digit containing it;
    // when pos is a multiple of 16 that last mask is 0.
    size_t whole = pos / 16;
    for (size_t i = 0; i < whole && i < z->len; i++) {
        if (z->dig[i]) return true;
    }
    return whole < z->len && (z->dig[whole] & ((1u << (pos % 16)) - 1)) != 0;
}

}  // namespace

// ---- Life cycle and setting ----

void mpz_init_zero(mpz_t *z) {
    z->neg = 0;
    z->fixed_dig = 0;
    z->alloc = 0;
    z->len = 0;
    z->dig = nullptr;
}

void mpz_init_from_int(mpz_t *z, int32_t value) {
    mpz_init_zero(z);
    mpz_set_from_int(z, value);
}

void mpz_init_fixed_from_int(mpz_t *z, mpz_dig_t *dig, size_t dig_alloc, int32_t value) {
    // The digits stay the caller's: fixed_dig stops mpz_need_dig from growing them and mpz_deinit
    // from freeing them. dig_alloc must cover value, up to two digits, or mpz_need_dig traps.
    z->neg = 0;
    z->fixed_dig = 1;
    z->alloc = dig_alloc;
    z->len = 0;
    z->dig = dig;
    mpz_set_from_int(z, value);
}

void mpz_deinit(mpz_t *z) {
    // Accepts null, and leaves a caller's fixed buffer alone.
    if (z != nullptr && !z->fixed_dig) {
        m_del(mpz_dig_t, z->dig, z->alloc);
        z->dig = nullptr;
        z->alloc = 0;
    }
}

void mpz_set(mpz_t *dest, const mpz_t *src) {
    if (dest == src) return;
    mpz_need_dig(dest, src->len);
    // A zero source may have a null dig, which must not reach memcpy.
    if (src->len) memcpy(dest->dig, src->dig, src->len * sizeof(mpz_dig_t));
    dest->len = src->len;
    dest->neg = src->neg;
}

void mpz_set_from_int(mpz_t *z, int32_t value) {
    // Negating as unsigned avoids signed overflow for the lowest value: -2^31 gives the magnitude
    // 0x80000000.
    uint32_t mag = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    set_from_magnitude(z, value < 0, mag);
}

void mpz_set_from_ll(mpz_t *z, int64_t value) {
    uint64_t mag = value < 0 ? 0u - uint64_t(value) : uint64_t(value);
    set_from_magnitude(z, value < 0, mag);
}

void mpz_set_from_ull(mpz_t *z, uint64_t value) {
    set_from_magnitude(z, false, value);
}

bool mpz_set_from_float(mpz_t *z, float value) {
    // Truncates toward zero by taking the exponent and mantissa straight from the bits of the
    // float.
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    int exponent = int((bits >> 23) & 0xFF);
    set_zero(z);
    // Infinity and NaN have no integer value; z is left at zero.
    if (exponent == 0xFF) return false;
    if (exponent < 127) return true;  // below 1 in magnitude, subnormals included
    uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    // The mantissa with its hidden bit is an integer scaled by 2^23. For 10.0 the exponent field
    // is 130, the shift is -20 and 0xA00000 >> 20 is 10.
    int shift = exponent - 127 - 23;
    if (shift < 0) {
        set_from_magnitude(z, false, mantissa >> -shift);
    } else {
        set_from_magnitude(z, false, mantissa);
        mpz_shl_inpl(z, z, size_t(shift));
    }
    // The sign goes on last, because set_from_magnitude was called with a positive sign.
    z->neg = (bits >> 31) && z->len > 0;
    return true;
}

size_t mpz_set_from_str(mpz_t *z, const char *str, size_t len, bool neg, unsigned base) {
    set_zero(z);
    // Digits gather in a machine word while base^count still fits one, then go into z in one
    // pass.
    uint32_t chunk = 0, scale = 1;
    auto flush = [&] {
        // A scale of 1 means no digit has been gathered since the last flush.
        if (scale == 1) return;
        // mpn_mul_word_add writes two digits above the current length before it trims.
        mpz_need_dig(z, z->len + 2);
        z->len = mpn_mul_word_add(z->dig, z->len, scale, chunk);
        chunk = 0;
        scale = 1;
    };
    size_t i = 0;
    for (; i < len; i++) {
        unsigned char c = (unsigned char)str[i];
        unsigned digit;
        // Underscores are skipped wherever they stand and count towards the returned length;
        // rejecting misplaced ones is left to the caller.
        if (c == '_') continue;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        else break;
        // Stops at the first character that is no digit in this base; the return value is its
        // index, so a result below len tells the caller where parsing ended.
        if (digit >= base) break;
        // Flushes before scale would overflow 32 bits: in base 10 that is after nine digits, with
        // scale at 10^9. chunk stays below scale, so it fits too.
        if (uint64_t(scale) * base > 0xFFFFFFFFu) flush();
        chunk = chunk * base + digit;
        scale *= base;
    }
    flush();
    z->neg = neg && z->len > 0;
    return i;
}

void mpz_set_from_bytes(mpz_t *z, bool big_endian, size_t len, const uint8_t *buf) {
    // The result is non-negative whatever the top bit is. An odd count leaves the upper half of
    // the top digit zero: big-endian 01 02 03 becomes the digits 0x0203, 0x0001.
    size_t n = (len + 1) / 2;
    mpz_need_dig(z, n);
    for (size_t i = 0; i < n; i++) z->dig[i] = 0;
    for (size_t k = 0; k < len; k++) {
        // k counts from the least significant byte in either byte order.
        uint8_t byte = big_endian ? buf[len - 1 - k] : buf[k];
        z->dig[k / 2] |= mpz_dig_t(byte << (8 * (k % 2)));
    }
    z->len = mpn_trim(z->dig, n);
    z->neg = 0;
}

// ---- Queries ----

int mpz_cmp(const mpz_t *lhs, const mpz_t *rhs) {
    // Different signs settle the order; for two negatives the larger magnitude is the smaller
    // number, hence the flipped result below.
    if (lhs->neg != rhs->neg) return lhs->neg ? -1 : 1;
    int c = mpn_cmp(lhs->dig, lhs->len, rhs->dig, rhs->len);
    return lhs->neg ? -c : c;
}

size_t mpz_bit_length(const mpz_t *z) {
    if (z->len == 0) return 0;
    // Relies on trimming: the top digit is non-zero, as leading_zero_bits needs.
    return 16 * z->len - size_t(leading_zero_bits(z->dig[z->len - 1]));
}

// ---- Arithmetic ----

void mpz_abs_inpl(mpz_t *dest, const mpz_t *z) {
    mpz_set(dest, z);
    dest->neg = 0;
}

void mpz_neg_inpl(mpz_t *dest, const mpz_t *z) {
    mpz_set(dest, z);
    dest->neg = !z->neg && dest->len > 0;
}

void mpz_not_inpl(mpz_t *dest, const mpz_t *z) {
    mpz_set(dest, z);
    // Uses ~x = -x - 1: a negative x gives |x| - 1, so ~-1 is 0, and any other gives -(x + 1), so
    // ~0 is -1.
    if (dest->neg) {
        magnitude_decrement(dest);
        dest->neg = 0;
    } else {
        magnitude_increment(dest);
        dest->neg = 1;
    }
}

void mpz_add_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    add_signed(dest, lhs, rhs, rhs->neg);
}

void mpz_sub_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    add_signed(dest, lhs, rhs, !rhs->neg);
}

void mpz_mul_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    // With zero handled here the product below is non-zero, so its sign needs no length check.
    if (lhs->len == 0 || rhs->len == 0) {
        set_zero(dest);
        return;
    }
    mpz_t lhs_copy, rhs_copy;
    // mpn_mul writes dest while still reading its operands, so an operand that is dest is copied
    // first.
    bool copied_lhs = lhs == dest, copied_rhs = rhs == dest;
    if (copied_lhs) {
        init_copy(&lhs_copy, lhs);
        lhs = &lhs_copy;
    }
    if (copied_rhs) {
        if (copied_lhs) {
            // Squaring in place shares one copy; clearing copied_rhs keeps the never-initialised
            // rhs_copy from being released.
            rhs = &lhs_copy;
            copied_rhs = false;
        } else {
            init_copy(&rhs_copy, rhs);
            rhs = &rhs_copy;
        }
    }
    // The room is rounded up to whole words per operand: 3 digits by 1 digit asks for 6, not 4.
    mpz_need_dig(dest, mpn_mul_room(lhs->len, rhs->len));
    dest->len = mpn_mul(dest->dig, lhs->dig, lhs->len, rhs->dig, rhs->len);
    dest->neg = lhs->neg != rhs->neg;
    if (copied_lhs) mpz_deinit(&lhs_copy);
    if (copied_rhs) mpz_deinit(&rhs_copy);
}

void mpz_pow_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    // Both operands are copied before dest is set to 1, since dest may be either of them.
    mpz_t base, exponent;
    init_copy(&base, lhs);
    init_copy(&exponent, rhs);
    mpz_set_from_int(dest, 1);
    // Square and multiply from the lowest exponent bit: for 5 (binary 101) dest takes base^1, then
    // base^4. An exponent of 0 leaves 1. It must not be negative, because shifting -1 right gives
    // -1 again and the loop would not end.
    while (exponent.len > 0) {
        if (mpz_is_odd(&exponent)) mpz_mul_inpl(dest, dest, &base);
        mpz_shr_inpl(&exponent, &exponent, 1);
        // Skipping the square after the last bit saves the largest multiplication, whose result
        // would go unused.
        if (exponent.len > 0) mpz_mul_inpl(&base, &base, &base);
    }
    mpz_deinit(&base);
    mpz_deinit(&exponent);
}

bool mpz_divmod_inpl(mpz_t *dest_quo, mpz_t *dest_rem, const mpz_t *lhs, const mpz_t *rhs) {
    // Division by zero reports false and leaves both destinations untouched.
    if (rhs->len == 0) return false;
    // Signs and lengths are saved because either destination may be an operand; results are built
    // in the work block and copied out at the end.
    bool lhs_neg = lhs->neg, rhs_neg = rhs->neg;
    size_t nlen = lhs->len, dlen = rhs->len;
    // One block for the quotient and the remainder, which also holds |rhs| - |rem|.
    size_t qlen = nlen >= dlen ? nlen - dlen + 1 : 1;
    // The remainder part has to hold dlen digits for |rhs| - |rem|, and nlen digits when the
    // dividend is copied in whole.
    size_t rem_size = nlen > dlen ? nlen : dlen;
    // Kept apart from qlen, which is changed to the trimmed length before the block is freed.
    size_t work_size = qlen + rem_size;
    mpz_dig_t *work = (mpz_dig_t *)m_malloc_without_collect(work_size * sizeof(mpz_dig_t));
    mpz_dig_t *quo = work, *rem = work + qlen;
    size_t rlen;
    // mpn_divmod requires num >= den; a smaller dividend is its own remainder with quotient 0.
    if (mpn_cmp(lhs->dig, nlen, rhs->dig, dlen) < 0) {
        if (nlen) memcpy(rem, lhs->dig, nlen * sizeof(mpz_dig_t));
        rlen = nlen;
        qlen = 0;
    } else {
        mpn_divmod(quo, &qlen, rem, &rlen, lhs->dig, nlen, rhs->dig, dlen);
    }
    // Floor semantics: with different signs the quotient rounds down and the remainder moves to
    // the divisor's side.
    bool adjust = lhs_neg != rhs_neg && rlen > 0;
    // For -7 and 2 the magnitudes give quotient 3 and remainder 1; the remainder becomes 2 - 1 = 1
    // and the quotient -4, and -4 * 2 + 1 is -7.
    if (adjust) {
        rlen = mpn_sub(rem, rhs->dig, dlen, rem, rlen);  // |rhs| - |rem|
    }
    if (dest_rem) {
        mpz_need_dig(dest_rem, rlen);
        if (rlen) memcpy(dest_rem->dig, rem, rlen * sizeof(mpz_dig_t));
        dest_rem->len = rlen;
        dest_rem->neg = rhs_neg && rlen > 0;
    }
    if (dest_quo) {
        // One digit more than the quotient, for the carry of the increment.
        mpz_need_dig(dest_quo, qlen + 1);
        if (qlen) memcpy(dest_quo->dig, quo, qlen * sizeof(mpz_dig_t));
        dest_quo->len = qlen;
        dest_quo->neg = 0;
        if (adjust) magnitude_increment(dest_quo);
        dest_quo->neg = lhs_neg != rhs_neg && dest_quo->len > 0;
    }
    m_del(mpz_dig_t, work, work_size);
    return true;
}

void mpz_shl_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs) {
    if (lhs->len == 0 || rhs == 0) {
        mpz_set(dest, lhs);
        return;
    }
    size_t digits = rhs / 16, len = lhs->len;
    unsigned bits = unsigned(rhs % 16);
    // May move the digits when dest is lhs, so both pointers are taken after it.
    mpz_need_dig(dest, len + digits + 1);
    // From the top down, so that dest may be lhs.
    mpz_dig_t *d = dest->dig;
    const mpz_dig_t *s = lhs->dig;
    uint32_t high = 0;
    for (size_t i = len; i-- > 0;) {
        // Each output digit joins the low bits of one source digit with the high bits of the one
        // below. With bits at 0 the shift by 16 yields the upper digit unchanged, so whole-digit
        // shifts need no separate path.
        uint32_t pair = (high << 16) | s[i];
        d[i + digits + 1] = mpz_dig_t(pair >> (16 - bits));
        high = s[i];
    }
    d[digits] = mpz_dig_t(high << bits);
    // The vacated low digits are cleared last, since with dest equal to lhs they still held source
    // digits during the loop.
    for (size_t i = 0; i < digits; i++) d[i] = 0;
    dest->len = mpn_trim(d, len + digits + 1);
    dest->neg = lhs->neg;
}

void mpz_shr_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs) {
    size_t digits = rhs / 16, len = lhs->len;
    unsigned bits = unsigned(rhs % 16);
    bool neg = lhs->neg;
    // Every bit is shifted out: the floor of a small negative fraction is -1, of a non-negative
    // one 0.
    if (digits >= len) {
        if (neg) mpz_set_from_int(dest, -1);
        else set_zero(dest);
        return;
    }
    // A negative number rounds toward minus infinity: one more when a set bit falls off.
    bool round_up = neg && magnitude_has_bits_below(lhs, rhs);
    size_t n = len - digits;
    mpz_need_dig(dest, n + (round_up ? 1 : 0));
    mpz_dig_t *d = dest->dig;
    const mpz_dig_t *s = lhs->dig;
    for (size_t i = 0; i < n; i++) {  // from the bottom up, so that dest may be lhs
        uint32_t pair = s[i + digits] | (i + digits + 1 < len ? uint32_t(s[i + digits + 1]) << 16 : 0);
        d[i] = mpz_dig_t(pair >> bits);
    }
    dest->len = mpn_trim(d, n);
    dest->neg = 0;
    // -5 >> 1 has magnitude 5 >> 1 = 2 and loses a set bit, so it becomes 3 and the result is -3.
    if (round_up) magnitude_increment(dest);
    dest->neg = neg && dest->len > 0;
}

void mpz_and_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    bitwise(dest, lhs, rhs, bit_op::and_);
}

void mpz_or_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    bitwise(dest, lhs, rhs, bit_op::or_);
}

void mpz_xor_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs) {
    bitwise(dest, lhs, rhs, bit_op::xor_);
}

// ---- Conversions ----

int32_t mpz_as_int_truncated(const mpz_t *z) {
    // Keeps the value modulo 2^32: higher digits shift out at the top, and a negative number is
    // negated in unsigned arithmetic.
    uint32_t value = 0;
    for (size_t i = z->len; i-- > 0;) value = (value << 16) + z->dig[i];
    if (z->neg) value = 0u - value;
    return int32_t(value);
}

bool mpz_as_int_checked(const mpz_t *z, int32_t *value) {
    uint32_t v = 0;
    for (size_t i = z->len; i-- > 0;) {
        // Another digit would push v past 31 bits, so this stops before the shift can lose bits.
        if (v > 0x7FFF) return false;
        v = (v << 16) | z->dig[i];
    }
    // The limit is the same for both signs, so -2^31 also returns false; *value is written only on
    // success.
    if (v > 0x7FFFFFFF) return false;
    *value = z->neg ? -int32_t(v) : int32_t(v);
    return true;
}

bool mpz_as_uint_checked(const mpz_t *z, uint32_t *value) {
    if (z->neg || z->len > 2) return false;
    uint32_t v = 0;
    for (size_t i = z->len; i-- > 0;) v = (v << 16) | z->dig[i];
    *value = v;
    return true;
}

float mpz_as_float(const mpz_t *z) {
    size_t bits = mpz_bit_length(z);
    float f;
    if (bits <= 24) {
        // Up to 24 bits fit a float's mantissa exactly.
        f = float(magnitude_bits(z, 0, 24));
    } else if (bits > 129) {
        // The float range ends below 2^128; values of 128 or 129 bits go through the rounding
        // path, where ldexpf gives infinity on overflow.
        f = INFINITY;
    } else {
        // The top 24 bits, rounded to nearest with ties to even on the bits below.
        size_t low = bits - 24;
        uint32_t mantissa = magnitude_bits(z, low, 24);
        bool half = (magnitude_bits(z, low - 1, 1) != 0);
        bool sticky = magnitude_has_bits_below(z, low - 1);
        // 2^24 + 1 is a tie with an even mantissa and stays 2^24; 2^24 + 3 is a tie with an odd
        // one and goes up to 2^24 + 4. A carry to 2^24 is still exact as a float.
        if (half && (sticky || (mantissa & 1))) mantissa++;
        f = ldexpf(float(mantissa), int(low));
    }
    return z->neg ? -f : f;
}

bool mpz_as_bytes(const mpz_t *z, bool big_endian, bool as_signed, size_t len, uint8_t *buf) {
    bool neg = z->neg;
    // The two's-complement carry lives across byte_at calls, so bytes must be requested once each,
    // from k = 0 upwards.
    uint32_t carry = neg;
    size_t mag_bytes = 2 * z->len;
    uint8_t last = 0;
    auto byte_at = [&](size_t k) {
        uint32_t b = k < mag_bytes ? (z->dig[k / 2] >> (8 * (k % 2))) & 0xFF : 0;
        if (neg) {
            b = (~b & 0xFF) + carry;
            carry = b >> 8;
        }
        return uint8_t(b);
    };
    for (size_t k = 0; k < len; k++) {
        last = byte_at(k);
        buf[big_endian ? len - 1 - k : k] = last;
    }
    // Bytes beyond the buffer must be pure sign extension, or the value does not fit. buf already
    // holds the low len bytes when false is returned.
    uint8_t fill = neg ? 0xFF : 0;
    for (size_t k = len; k < mag_bytes; k++) {
        if (byte_at(k) != fill) return false;
    }
    if (as_signed) {
        if (len == 0) return !neg;
        // The top stored bit must agree with the sign: 200 in one byte is 0xC8 and fails as
        // signed, while -128 is 0x80 and passes.
        if (bool(last & 0x80) != neg) return false;
    }
    return true;
}

size_t mpz_as_str_size(const mpz_t *z, unsigned base, const char *prefix, char comma) {
    // Rounding down makes the digit count an upper bound: base 10 counts 3 bits per digit, so 255
    // with its 8 bits gets 8 / 3 + 1 = 3. base must be at least 2.
    unsigned bits_per_digit = 31 - unsigned(__builtin_clz(base));  // floor(log2(base))
    size_t digits = mpz_bit_length(z) / bits_per_digit + 1;
    size_t commas = comma ? digits / (base == 10 ? 3 : 4) : 0;
    // The two single characters are the minus sign and the terminating zero.
    return 1 + (prefix ? strlen(prefix) : 0) + digits + commas + 1;
}

size_t mpz_as_str_inpl(const mpz_t *z, unsigned base, const char *prefix, char base_char, char comma, char *str) {
    // The text is built backwards, lowest digit first, then prefix and sign, and reversed at the
    // end. str needs the room given by mpz_as_str_size.
    char *s = str;
    unsigned group = base == 10 ? 3 : 4;
    if (z->len == 0) {
        *s++ = '0';
    } else {
        // Divide by the largest power of the base that fits a word, and write that many digits
        // per pass.
        uint32_t chunk = base, per_chunk = 1;
        // For base 10 this ends at chunk 10^9 with nine digits per pass.
        while (uint64_t(chunk) * base <= 0xFFFFFFFFu) {
            chunk *= base;
            per_chunk++;
        }
        size_t len = z->len;
        // The repeated division destroys its input, so it runs on a copy of the digits.
        mpz_dig_t *dig = (mpz_dig_t *)m_malloc_without_collect(len * sizeof(mpz_dig_t));
        memcpy(dig, z->dig, len * sizeof(mpz_dig_t));
        size_t written = 0;
        while (len > 0) {
            uint32_t rem = mpn_div_word(dig, &len, chunk);
            // While higher digits remain, the chunk is written in full with its zeros; the last
            // one stops at its top digit. 1000000005 first yields remainder 5, written as nine
            // digits, then 1.
            for (uint32_t k = 0; k < per_chunk && (len > 0 || rem > 0); k++) {
                unsigned d = rem % base;
                rem /= base;
                // Placed only when another digit follows, so no separator can lead the number.
                if (comma && written > 0 && written % group == 0) *s++ = comma;
                *s++ = char(d < 10 ? '0' + d : base_char + d - 10);
                written++;
            }
        }
        // len has been divided down to 0 by now, so the allocated size comes from z.
        m_del(mpz_dig_t, dig, z->len);
    }
    if (prefix) {
        // Written back to front so that the final reversal restores it.
        for (size_t i = strlen(prefix); i-- > 0;) *s++ = prefix[i];
    }
    if (z->neg) *s++ = '-';
    size_t n = size_t(s - str);
    for (size_t i = 0; i < n / 2; i++) {
        char t = str[i];
        str[i] = str[n - 1 - i];
        str[n - 1 - i] = t;
    }
    str[n] = '\0';
    return n;
}
