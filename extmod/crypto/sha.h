// SHA-1 and SHA-256: the block functions and the message buffering and padding they share with
// MD5 (extmod/crypto/md5.h). Small enough for the board's flash and fast enough to hash files
// as they are read.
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
// Pads a copy of ctx (the length in bits last, in either byte order) and gives the chaining
// words after its last blocks; the running hash can take more data afterwards.
void kt_hash_finish(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, bool little_endian, uint32_t *state);
// The digest: digest_size bytes (20 or 32) of the chaining words, big-endian.
void kt_sha_digest(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, uint8_t *digest, size_t digest_size);
