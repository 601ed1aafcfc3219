// The AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys. Byte-oriented with only
// the two substitution boxes as tables, so it fits in little flash and little stack.
#pragma once

#include <cstddef>
#include <cstdint>

#define KT_AES_BLOCK_SIZE (16)

struct kt_aes_key_t {
    uint8_t round_keys[16 * 15]; // up to 14 rounds plus the initial key
    uint8_t rounds;              // 10, 12 or 14
};

// false (and nothing set) unless key_len is 16, 24 or 32.
bool kt_aes_set_key(kt_aes_key_t *key, const uint8_t *key_bytes, size_t key_len);
// in and out may be the same block.
void kt_aes_encrypt_block(const kt_aes_key_t *key, const uint8_t *in, uint8_t *out);
void kt_aes_decrypt_block(const kt_aes_key_t *key, const uint8_t *in, uint8_t *out);
