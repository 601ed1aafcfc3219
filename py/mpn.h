// Magnitudes of the big integers: arrays of 16-bit digits, least significant first, with no
// top zero digit after trimming. The loops work a full 32-bit word (two digits) at a time: both
// the board and the host are little-endian, so two neighbouring digits are one word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "py/mpz.h"

size_t mpn_trim(const mpz_dig_t *d, size_t len);
int mpn_cmp(const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen);

// dest = a + b with alen >= blen; dest has room for alen + 1 digits and may be a or b. Returns
// the length of the sum.
size_t mpn_add(mpz_dig_t *dest, const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen);
// dest = a - b with a >= b; dest may be a or b. Returns the trimmed length.
size_t mpn_sub(mpz_dig_t *dest, const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen);

// Digits a product is written into: a whole number of words for each operand.
size_t mpn_mul_room(size_t alen, size_t blen);
// dest = a * b, with mpn_mul_room digits in dest, which is neither operand. Schoolbook rows
// (the background callbacks run after each) below a threshold, Karatsuba's three half-size
// products above it. Returns the trimmed length.
size_t mpn_mul(mpz_dig_t *dest, const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen);

// z = z * mul + add in place; z has room for len + 2 digits. Returns the trimmed length.
size_t mpn_mul_word_add(mpz_dig_t *z, size_t len, uint32_t mul, uint32_t add);
// z = z / divisor in place (divisor > 0), trimming *len; returns the remainder.
uint32_t mpn_div_word(mpz_dig_t *z, size_t *len, uint32_t divisor);

// Long division of num by den (num >= den > 0, den trimmed): quo gets the quotient (room for
// nlen - dlen + 1 digits) and rem the remainder (room for dlen digits); neither may be an
// operand. The trimmed lengths come back in *qlen and *rlen.
void mpn_divmod(mpz_dig_t *quo, size_t *qlen, mpz_dig_t *rem, size_t *rlen, const mpz_dig_t *num, size_t nlen,
                const mpz_dig_t *den, size_t dlen);
