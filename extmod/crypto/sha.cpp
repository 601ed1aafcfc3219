// SHA-1 and SHA-256 as published in FIPS 180-4, and the message buffering and padding they share
// with MD5.

#include "extmod/crypto/sha.h"

#include <cstring>

namespace {

// Both rotations need n from 1 to 31, as a shift by 32 is undefined; the callers here pass
// constants in that range.
constexpr uint32_t rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }
constexpr uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// High byte first whatever the host's order: 01 02 03 04 gives 0x01020304.
uint32_t load_be32(const uint8_t *p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

void store_be32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

constexpr uint32_t sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

} // namespace

void kt_sha1_init(kt_sha_ctx_t *ctx) {
    static constexpr uint32_t initial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    // Clears the length and fill count, and also the three chaining words that SHA-1 does not use.
    std::memset(ctx, 0, sizeof *ctx);
    std::memcpy(ctx->state, initial, sizeof initial);
}

void kt_sha256_init(kt_sha_ctx_t *ctx) {
    static constexpr uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memset(ctx, 0, sizeof *ctx);
    std::memcpy(ctx->state, initial, sizeof initial);
}

// The message schedule is kept as a ring of 16 words, so the block needs 64 bytes of stack
// rather than 320.
void kt_sha1_compress(uint32_t *state, const uint8_t *block) {
    uint32_t w[16];
    for (int i = 0; i < 16; i++) {
        w[i] = load_be32(block + 4 * i);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; i++) {
        if (i >= 16) {
            // Modulo 16, i + 13, i + 8 and i + 2 are the words 3, 8 and 14 steps back, and slot i
            // & 15 still holds the one 16 back. Step 16 combines words 13, 8, 2 and 0, then
            // overwrites word 0.
            w[i & 15] = rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        }
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        // t uses the old a and e, so it is computed before the five variables move along.
        uint32_t t = rotl(a, 5) + f + e + k + w[i & 15];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// Uses the same ring of 16 schedule words as SHA-1, but reads and updates all eight chaining
// words.
void kt_sha256_compress(uint32_t *state, const uint8_t *block) {
    uint32_t w[16];
    for (int i = 0; i < 16; i++) {
        w[i] = load_be32(block + 4 * i);
    }
    uint32_t v[8];
    std::memcpy(v, state, sizeof v);
    for (int i = 0; i < 64; i++) {
        if (i >= 16) {
            // These are the words 15 and 2 steps back; i + 9 below is the one 7 back. The +=
            // supplies the word 16 back, which the slot still holds: step 16 adds to word 0 from
            // words 1, 9 and 14.
            uint32_t w15 = w[(i + 1) & 15], w2 = w[(i + 14) & 15];
            uint32_t s0 = rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3);
            uint32_t s1 = rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10);
            w[i & 15] += s0 + w[(i + 9) & 15] + s1;
        }
        uint32_t e = v[4], a = v[0];
        uint32_t t1 = v[7] + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & v[5]) ^ (~e & v[6])) + sha256_k[i] +
                      w[i & 15];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
        // Moves each variable one place on; the ranges overlap, hence memmove. v[4] then holds the
        // old v[3], which still needs t1, and v[0] is replaced. t1 and t2 must be computed before
        // this.
        std::memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; i++) {
        state[i] += v[i];
    }
}

// Between calls the block holds fewer than 64 bytes. With 60 buffered, 10 new bytes split into 4
// that complete the block and 6 that start the next.
void kt_sha_update(kt_sha_ctx_t *ctx, kt_sha_compress_t compress, const uint8_t *data, size_t len) {
    ctx->length += len;
    if (ctx->used != 0) {
        size_t take = KT_SHA_BLOCK_SIZE - ctx->used;
        if (take > len) {
            take = len;
        }
        std::memcpy(ctx->block + ctx->used, data, take);
        ctx->used = (uint8_t)(ctx->used + take);
        data += take;
        len -= take;
        if (ctx->used < KT_SHA_BLOCK_SIZE) {
            // The input is used up. Going on would set used to the remaining length, 0, and lose
            // the buffered bytes.
            return;
        }
        compress(ctx->state, ctx->block);
        ctx->used = 0;
    }
    // Whole blocks straight from the caller's buffer.
    for (; len >= KT_SHA_BLOCK_SIZE; data += KT_SHA_BLOCK_SIZE, len -= KT_SHA_BLOCK_SIZE) {
        compress(ctx->state, data);
    }
    // Fewer than 64 bytes are left, so they fit and the count fits its byte.
    std::memcpy(ctx->block, data, len);
    ctx->used = (uint8_t)len;
}

void kt_hash_finish(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, bool little_endian, uint32_t *state) {
    // Padding works on a copy, so the caller's hash stays open for more data.
    kt_sha_ctx_t last = *ctx;
    uint64_t bits = last.length * 8;
    // There is room for this marker byte, as kt_sha_update never leaves a full block.
    last.block[last.used++] = 0x80;
    // The length needs the last 8 bytes. With 55 bytes buffered the marker makes 56 and everything
    // fits; with 56 it makes 57, so this block is filled with zeros and the length goes into
    // another.
    if (last.used > KT_SHA_BLOCK_SIZE - 8) {
        std::memset(last.block + last.used, 0, KT_SHA_BLOCK_SIZE - last.used);
        compress(last.state, last.block);
        last.used = 0;
    }
    std::memset(last.block + last.used, 0, KT_SHA_BLOCK_SIZE - 8 - last.used);
    for (int i = 0; i < 8; i++) {
        // For a 3-byte message, 24 bits, the value 24 lands in byte 56 in little-endian order and
        // in byte 63 in big-endian order.
        last.block[56 + i] = (uint8_t)(bits >> (little_endian ? 8 * i : 8 * (7 - i)));
    }
    compress(last.state, last.block);
    // Copies all eight words whatever the hash, so the caller's array must hold eight.
    std::memcpy(state, last.state, sizeof last.state);
}

void kt_sha_digest(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, uint8_t *digest, size_t digest_size) {
    uint32_t state[8];
    kt_hash_finish(ctx, compress, false, state);
    // 20 bytes take five words and 32 take eight, so SHA-1's unused words stay out of the digest.
    for (size_t i = 0; i < digest_size / 4; i++) {
        store_be32(digest + 4 * i, state[i]);
    }
}
