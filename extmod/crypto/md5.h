// MD5 (RFC 1321): its block function and digest, over the message buffering of sha.h. For
// checksums and protocols that name it; it is no longer fit to resist forgery.
#pragma once

#include "extmod/crypto/sha.h"

#define KT_MD5_DIGEST_SIZE (16)

void kt_md5_init(kt_sha_ctx_t *ctx);
void kt_md5_compress(uint32_t *state, const uint8_t *block);
// Writes the 16 bytes of the digest (digest_size must be 16); ctx can take more data afterwards.
void kt_md5_digest(const kt_sha_ctx_t *ctx, kt_sha_compress_t compress, uint8_t *digest, size_t digest_size);
