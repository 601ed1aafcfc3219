// The hash and cipher primitives against the published known answers (FIPS 180-4 examples,
// FIPS-197 appendices B and C), and the message buffering at every split of a message.
// hashlib and aesio are compared with CPython and OpenSSL on random data by the scripts here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extmod/crypto/aes.h"
#include "extmod/crypto/sha.h"

namespace {

// Turns each pair of digits into one byte, so "2b7e" gives 0x2b, 0x7e. The bound i + 1 < size
// drops an odd last digit, and std::stoul throws if a pair does not start with a hex digit.
std::vector<uint8_t> unhex(const std::string &hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Writes the high nibble first and in lowercase, because the tests compare the result as text with
// lowercase literals: 0xda becomes "da".
std::string hex(const uint8_t *data, size_t len) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < len; i++) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// Both hashes share one context type and the same update and digest calls. What differs is the
// init function and the compress function, which has to be passed again on every call.
struct sha_algorithm_t {
    const char *name;
    void (*init)(kt_sha_ctx_t *);
    kt_sha_compress_t compress;
    size_t digest_size;
};

const sha_algorithm_t sha1 = {"sha1", kt_sha1_init, kt_sha1_compress, KT_SHA1_DIGEST_SIZE};
const sha_algorithm_t sha256 = {"sha256", kt_sha256_init, kt_sha256_compress, KT_SHA256_DIGEST_SIZE};

std::string digest_of(const sha_algorithm_t &alg, const std::string &message) {
    kt_sha_ctx_t ctx;
    alg.init(&ctx);
    kt_sha_update(&ctx, alg.compress, (const uint8_t *)message.data(), message.size());
    // Sized for the longer of the two digests; SHA-1 fills only the first 20 of the 32 bytes, so
    // only digest_size bytes are turned into hex.
    uint8_t digest[KT_SHA256_DIGEST_SIZE];
    kt_sha_digest(&ctx, alg.compress, digest, alg.digest_size);
    return hex(digest, alg.digest_size);
}

TEST(Sha, PublishedExamples) {
    // 56 bytes: with the 0x80 byte and the 8-byte length the padded message needs 65, one more
    // than a block holds.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string million_a(1000000, 'a');
    struct {
        const sha_algorithm_t &alg;
        // A reference is enough even for the literals: brace initialization of an aggregate keeps
        // the temporary strings alive as long as the array.
        const std::string &message;
        const char *digest;
    } cases[] = {
        {sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {sha1, two_blocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {sha1, million_a, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {sha256, two_blocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {sha256, million_a, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(digest_of(c.alg, c.message), c.digest) << c.alg.name << " of " << c.message.size() << " bytes";
    }
}

// Feeding a message in two pieces, split anywhere, and asking for the digest in between, gives
// the digest of the whole: the partial-block paths and the padding near the block end agree.
TEST(Sha, PiecesAndIntermediateDigestsDoNotChangeTheResult) {
    std::string message;
    for (int i = 0; i < 200; i++) {
        // The step 37 is odd, so the 200 values are all different modulo 256 and a lost or
        // misplaced byte changes the input.
        message += (char)(i * 37 + 11);
    }
    for (const sha_algorithm_t *alg : {&sha1, &sha256}) {
        // Lengths around the padding limits: 55 + 1 + 8 = 64 just fits one block and 56 spills
        // into a second; 119 and 120 do the same one block later. 64 and 128 end exactly on a
        // block.
        for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
            const std::string whole = digest_of(*alg, message.substr(0, len));
            // Both ends are included, so an empty first piece and an empty second piece are tried
            // too.
            for (size_t split = 0; split <= len; split++) {
                kt_sha_ctx_t ctx;
                alg->init(&ctx);
                kt_sha_update(&ctx, alg->compress, (const uint8_t *)message.data(), split);
                uint8_t ignored[KT_SHA256_DIGEST_SIZE];
                // The value is not checked. The call matters because padding left behind in the
                // context would spoil the update that follows.
                kt_sha_digest(&ctx, alg->compress, ignored, alg->digest_size);
                kt_sha_update(&ctx, alg->compress, (const uint8_t *)message.data() + split, len - split);
                uint8_t digest[KT_SHA256_DIGEST_SIZE];
                kt_sha_digest(&ctx, alg->compress, digest, alg->digest_size);
                ASSERT_EQ(hex(digest, alg->digest_size), whole) << alg->name << " len " << len << " split " << split;
            }
        }
    }
}

TEST(Aes, PublishedExamplesEncryptAndDecrypt) {
    struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    // The key size, 16, 24 or 32 bytes, selects the AES variant, and one expanded key serves both
    // directions.
    for (const auto &c : cases) {
        std::vector<uint8_t> key = unhex(c.key), plain = unhex(c.plain);
        kt_aes_key_t expanded;
        ASSERT_TRUE(kt_aes_set_key(&expanded, key.data(), key.size()));
        uint8_t block[KT_AES_BLOCK_SIZE];
        kt_aes_encrypt_block(&expanded, plain.data(), block);
        EXPECT_EQ(hex(block, 16), c.cipher) << "key " << c.key;
        // In place, as aesio does with one buffer.
        kt_aes_decrypt_block(&expanded, block, block);
        EXPECT_EQ(hex(block, 16), c.plain) << "key " << c.key;
    }
}

TEST(Aes, RefusesKeysOfOtherLengths) {
    // As long as the largest length tried, so every length passed below stays within the buffer.
    uint8_t key[33] = {};
    kt_aes_key_t expanded;
    for (size_t len : {0u, 15u, 17u, 20u, 31u, 33u}) {
        EXPECT_FALSE(kt_aes_set_key(&expanded, key, len)) << len;
    }
}

} // namespace
