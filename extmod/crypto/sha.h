// SHA-1 and SHA-256: the block functions and the shared message buffering (big-endian words,
// the message length in bits after the padding). Small enough for the board's flash and fast
// enough to hash files as they are read.
#pragma once

#include <cstddef>
#include <cstdint>

#define KT_SHA_BLOCK_SIZE (64)
#define KT_SHA1_DIGEST_SIZE (20)
#define KT_SHA256_DIGEST_SIZE (32)

typedef void (*kt_sha_compress_t)(uint32_t *state, const uint8_t *block);

// A running hash: the chaining words, the bytes seen so far and the unfinished block.
struct kt_sha_ctx_t {
    uint32_t state[8];
    uint64_t length;
    uint8_t block[KT_SHA_BLOCK_SIZE];
    uint8_t used;
};

void kt_sha1_init(kt_sha_ctx_t *ctx);
void kt_sha256_init(kt_sha_ctx_t *ctx);
void kt_sha1_compress(uint32_t *state, const uint8_t *block);
void kt_sha256_compress(uint32_t *state, const uint8_t *block);

void kt_sha_update(kt_sha_ctx_t *ctx, kt_sha_compress_t compress, const uint8_t *data, size_t len);
// Pads a copy of ctx, so the running hash can take more data afterwards; writes digest_size
// bytes (20 or 32).
void kt_sha_digest(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, uint8_t *digest, size_t digest_size);
