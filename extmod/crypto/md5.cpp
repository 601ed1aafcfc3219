// MD5 as published in RFC 1321: four rounds of sixteen steps over little-endian words.

#include "extmod/crypto/md5.h"

#include <cstring>

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the table below uses 4 to 23.
constexpr uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// floor(|sin(i + 1)| * 2^32).
constexpr uint32_t md5_k[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The rotation of each step, by round.
constexpr uint8_t md5_shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Built from single bytes, so neither the host's byte order nor alignment matters: 01 02 03 04
// gives 0x04030201.
uint32_t load_le32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

} // namespace

void kt_md5_init(kt_sha_ctx_t *ctx) {
    static constexpr uint32_t initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Clears the length, the fill count and the four chaining words that MD5 leaves unused but
    // kt_hash_finish still copies.
    std::memset(ctx, 0, sizeof *ctx);
    std::memcpy(ctx->state, initial, sizeof initial);
}

void kt_md5_compress(uint32_t *state, const uint8_t *block) {
    uint32_t m[16];
    for (int i = 0; i < 16; i++) {
        m[i] = load_le32(block + 4 * i);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; i++) {
        int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                // Each round visits all sixteen words in its own order; this one starts at i = 16
                // with 81 & 15 = 1, then 6, 11 and 0.
                g = (5 * i + 1) & 15;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) & 15;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) & 15;
                break;
        }
        // The sum needs the old a, so it is formed before the variables move along.
        f += a + md5_k[i] + m[g];
        a = d;
        d = c;
        c = b;
        // b still holds its old value here, as c only took a copy. Step 17 uses row 1, column 1: a
        // rotation by 9.
        b += rotl(f, md5_shift[round][i & 3]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void kt_md5_digest(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, uint8_t *digest, size_t digest_size) {
    // Eight words although MD5 uses four, because kt_hash_finish writes the whole state array.
    uint32_t state[8];
    kt_hash_finish(ctx, compress, true, state);
    for (size_t i = 0; i < digest_size; i++) {
        // Low byte first: digest byte 5 is bits 8 to 15 of state[1].
        digest[i] = (uint8_t)(state[i / 4] >> (8 * (i & 3)));
    }
}
