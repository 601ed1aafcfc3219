// Arbitrary-precision integers: sign and magnitude in 16-bit digits, least significant first.
//
// Every operation takes (destination, operands) and the destination may be one of the
// operands. Digit arrays come from the allocation front end (py/misc.h): they grow to exactly
// the size needed, never shrink, and running out of memory raises MemoryError from there.
// Nothing here raises otherwise: where an operation can fail it returns a status, and the
// comment says what the caller raises.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint16_t mpz_dig_t;
typedef uint32_t mpz_dbl_dig_t;
#define MPZ_DIG_SIZE 16

typedef struct mpz_t {
    size_t neg : 1;       // never set for zero
    size_t fixed_dig : 1; // `dig` belongs to the caller: never grown or freed
    size_t alloc : 30;    // digits allocated
    size_t len;           // digits in use, 0 for zero; dig[len - 1] is never 0
    mpz_dig_t *dig;
} mpz_t;
static_assert(sizeof(size_t) != 4 || sizeof(mpz_t) == 12, "three words on the board");

// Digits a machine integer needs: a small-int operand viewed as a fixed mpz uses this buffer.
#define MPZ_NUM_DIG_FOR_INT ((sizeof(int32_t) * 8 + MPZ_DIG_SIZE - 1) / MPZ_DIG_SIZE)
#define MPZ_NUM_DIG_FOR_LL ((sizeof(int64_t) * 8 + MPZ_DIG_SIZE - 1) / MPZ_DIG_SIZE)

// ---- Life cycle and setting ----
void mpz_init_zero(mpz_t *z);
void mpz_init_from_int(mpz_t *z, int32_t value);
// A view of `value` in the caller's buffer (at least MPZ_NUM_DIG_FOR_INT digits).
void mpz_init_fixed_from_int(mpz_t *z, mpz_dig_t *dig, size_t dig_alloc, int32_t value);
void mpz_deinit(mpz_t *z);

void mpz_set(mpz_t *dest, const mpz_t *src);
void mpz_set_from_int(mpz_t *z, int32_t value);
void mpz_set_from_ll(mpz_t *z, int64_t value);
void mpz_set_from_ull(mpz_t *z, uint64_t value);
// The integer value of `value`, truncated toward zero. Returns false, leaving z zero, for
// infinity and NaN: the caller raises OverflowError or ValueError.
bool mpz_set_from_float(mpz_t *z, float value);
// Digits 0-9, a-z, A-Z below `base` (2-36) accumulate; underscores are skipped (as the small-int
// parse skips them, so long literals with underscores read the same);
// any other character ends the number. Returns the characters consumed, underscores included.
size_t mpz_set_from_str(mpz_t *z, const char *str, size_t len, bool neg, unsigned base);
// An unsigned number from `len` bytes.
void mpz_set_from_bytes(mpz_t *z, bool big_endian, size_t len, const uint8_t *buf);

// ---- Queries ----
static inline bool mpz_is_zero(const mpz_t *z) {
    return z->len == 0;
}
static inline bool mpz_is_neg(const mpz_t *z) {
    return z->neg;
}
static inline bool mpz_is_odd(const mpz_t *z) {
    return z->len > 0 && (z->dig[0] & 1);
}
// Sign-and-magnitude compare: negative, zero or positive like strcmp.
int mpz_cmp(const mpz_t *lhs, const mpz_t *rhs);
// Bits of the magnitude; 0 for zero.
size_t mpz_bit_length(const mpz_t *z);

// ---- Arithmetic ----
void mpz_abs_inpl(mpz_t *dest, const mpz_t *z);
void mpz_neg_inpl(mpz_t *dest, const mpz_t *z);
void mpz_not_inpl(mpz_t *dest, const mpz_t *z); // -z - 1
void mpz_add_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_sub_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
// Runs the background callbacks after each row, so long products do not stall USB or displays.
void mpz_mul_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
// rhs must not be negative: the caller turns a negative exponent into a float power.
void mpz_pow_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
// Floor division: the remainder takes the divisor's sign. Either destination may be null.
// Returns false, changing nothing, when rhs is zero: the caller raises ZeroDivisionError.
bool mpz_divmod_inpl(mpz_t *dest_quo, mpz_t *dest_rem, const mpz_t *lhs, const mpz_t *rhs);
// Shifts with floor semantics (-1 >> 100 is -1). The caller rejects negative counts
// (ValueError) and counts that do not fit a machine word (OverflowError).
void mpz_shl_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs);
void mpz_shr_inpl(mpz_t *dest, const mpz_t *lhs, size_t rhs);
// Bitwise operations on the infinite two's-complement forms.
void mpz_and_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_or_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);
void mpz_xor_inpl(mpz_t *dest, const mpz_t *lhs, const mpz_t *rhs);

// ---- Conversions ----
// The low 32 bits of the two's-complement value; as a small int it is the hash, so a big int
// equal to a small int hashes like it.
int32_t mpz_as_int_truncated(const mpz_t *z);
static inline int32_t mpz_hash(const mpz_t *z) {
    return mpz_as_int_truncated(z);
}
// False when the magnitude needs more than 31 bits: the caller raises OverflowError.
bool mpz_as_int_checked(const mpz_t *z, int32_t *value);
// False for negatives and magnitudes above 32 bits.
bool mpz_as_uint_checked(const mpz_t *z, uint32_t *value);
// The nearest float (ties to even); infinity beyond the float range.
float mpz_as_float(const mpz_t *z);
// `len` bytes of the two's-complement form. False when the value does not fit (for signed
// output, also when the top bit written disagrees with the sign): the caller raises
// OverflowError. A negative value is written in two's complement even for unsigned output, so
// the caller rejects negatives there first.
bool mpz_as_bytes(const mpz_t *z, bool big_endian, bool as_signed, size_t len, uint8_t *buf);

// Bytes mpz_as_str_inpl may write for z in `base`, with `prefix` and `comma`, NUL included.
size_t mpz_as_str_size(const mpz_t *z, unsigned base, const char *prefix, char comma);
// Text of z in `base` (2-36; digits above 9 from `base_char`, 'a' or 'A'): '-', then `prefix`,
// then the digits with `comma` (0 for none) every 3 digits in base 10 and every 4 otherwise.
// Writes a NUL after the text and returns its length. Uses a heap copy of the digits.
size_t mpz_as_str_inpl(const mpz_t *z, unsigned base, const char *prefix, char base_char, char comma, char *str);
