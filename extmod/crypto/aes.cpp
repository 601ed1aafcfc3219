// AES as published in FIPS-197. The substitution boxes are computed by the compiler from their
// definition (inverse in GF(2^8) followed by the affine map), so no table is typed by hand.

#include "extmod/crypto/aes.h"

#include <cstring>

namespace {

// Encrypts and decrypts single 16-byte blocks with a round-key schedule that kt_aes_set_key must
// have filled first. Field arithmetic builds both substitution tables at compile time, and the key
// schedule uses the forward one too. Each block is worked on in a local copy of the state, passing
// through substitution, row shifts, column mixing and key addition. Decryption undoes these steps
// in reverse order with the same round keys, taken from last to first.
constexpr uint8_t xtime(uint8_t a) { return (uint8_t)((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

// Shift-and-add multiplication, where adding is XOR: a doubles each turn and is added for each set
// bit of b. For 2 times 3, p becomes 2, then 2 ^ 4 = 6.
constexpr uint8_t gf_mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b != 0) {
        if (b & 1) {
            p ^= a;
        }
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

// x^254 is the multiplicative inverse of x (and 0 for 0).
constexpr uint8_t gf_inverse(uint8_t x) {
    // Square-and-multiply: 254 is binary 11111110, so the result collects x^2, x^4 and so on up to
    // x^128, whose exponents sum to 254.
    uint8_t result = 1, base = x;
    for (unsigned e = 254; e != 0; e >>= 1) {
        if (e & 1) {
            result = gf_mul(result, base);
        }
        base = gf_mul(base, base);
    }
    return x == 0 ? 0 : result;
}

constexpr uint8_t rotl8(uint8_t b, unsigned n) { return (uint8_t)((b << n) | (b >> (8 - n))); }

struct sboxes_t {
    uint8_t forward[256];
    uint8_t inverse[256];
};

constexpr sboxes_t make_sboxes() {
    sboxes_t s{};
    for (unsigned x = 0; x < 256; x++) {
        uint8_t b = gf_inverse((uint8_t)x);
        // For x = 1 the inverse is 1, the rotations XOR to 0x1f, and 0x1f ^ 0x63 gives 0x7c.
        // Filling inverse[0x7c] = 1 in the same pass keeps the two tables exact opposites.
        uint8_t y = (uint8_t)(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        s.forward[x] = y;
        s.inverse[y] = (uint8_t)x;
    }
    return s;
}

constexpr sboxes_t sboxes = make_sboxes();
static_assert(sboxes.forward[0x00] == 0x63 && sboxes.forward[0x53] == 0xed && sboxes.inverse[0x63] == 0x00);

void add_round_key(uint8_t *s, const uint8_t *round_key) {
    for (int i = 0; i < 16; i++) {
        s[i] ^= round_key[i];
    }
}

// The state is column-major: byte r of column c is s[4c + r].
void sub_bytes_shift_rows(uint8_t *s) {
    // A separate buffer is needed because each row reads from other columns: t[13] takes s[1],
    // which an in-place loop would already have replaced.
    uint8_t t[16];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            t[4 * c + r] = sboxes.forward[s[4 * ((c + r) & 3) + r]];
        }
    }
    std::memcpy(s, t, 16);
}

void inv_shift_rows_sub_bytes(uint8_t *s) {
    uint8_t t[16];
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            // Here the shift is on the write side, so s[1] lands in t[5], undoing the forward move
            // of s[5] to t[1].
            t[4 * ((c + r) & 3) + r] = sboxes.inverse[s[4 * c + r]];
        }
    }
    std::memcpy(s, t, 16);
}

void mix_columns(uint8_t *s) {
    for (int c = 0; c < 4; c++) {
        uint8_t *col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        // XORing with all cancels the byte itself, leaving col[0] as 2*a0 ^ 3*a1 ^ a2 ^ a3. The
        // saved copies matter, since the last line needs a0 after col[0] has changed.
        uint8_t all = a0 ^ a1 ^ a2 ^ a3;
        col[0] ^= all ^ xtime(a0 ^ a1);
        col[1] ^= all ^ xtime(a1 ^ a2);
        col[2] ^= all ^ xtime(a2 ^ a3);
        col[3] ^= all ^ xtime(a3 ^ a0);
    }
}

// The inverse matrix is the forward one times {04}x^2 + {05}: a pre-step, then mix_columns.
void inv_mix_columns(uint8_t *s) {
    for (int c = 0; c < 4; c++) {
        uint8_t *col = s + 4 * c;
        // Two xtime calls multiply by 4. The first byte then counts 5 times in col[0] and 4 times
        // in col[2], and mix_columns turns that into 2*5 ^ 4 = 0x0e.
        uint8_t u = xtime(xtime(col[0] ^ col[2]));
        uint8_t v = xtime(xtime(col[1] ^ col[3]));
        col[0] ^= u;
        col[1] ^= v;
        col[2] ^= u;
        col[3] ^= v;
    }
    mix_columns(s);
}

} // namespace

bool kt_aes_set_key(kt_aes_key_t *key, const uint8_t *key_bytes, size_t key_len) {
    if (key_len != 16 && key_len != 24 && key_len != 32) {
        return false;
    }
    const size_t nk = key_len / 4;
    key->rounds = (uint8_t)(nk + 6);
    // A 16-byte key gives 10 rounds and 44 words; a 32-byte key gives 14 rounds and 60 words,
    // exactly filling round_keys.
    const size_t total_words = 4 * ((size_t)key->rounds + 1);
    uint8_t *w = key->round_keys;
    std::memcpy(w, key_bytes, key_len);
    uint8_t rcon = 1;
    for (size_t i = nk; i < total_words; i++) {
        uint8_t t[4];
        std::memcpy(t, w + 4 * (i - 1), 4);
        if (i % nk == 0) {
            // t[0] is overwritten before the rotation reaches its last byte, so its old value is
            // kept.
            uint8_t first = t[0];
            t[0] = (uint8_t)(sboxes.forward[t[1]] ^ rcon);
            t[1] = sboxes.forward[t[2]];
            t[2] = sboxes.forward[t[3]];
            t[3] = sboxes.forward[first];
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Only 256-bit keys get here, at words 12, 20 and so on: an extra substitution without
            // rotation or round constant.
            for (uint8_t &b : t) {
                b = sboxes.forward[b];
            }
        }
        for (int j = 0; j < 4; j++) {
            w[4 * i + j] = (uint8_t)(w[4 * (i - nk) + j] ^ t[j]);
        }
    }
    return true;
}

void kt_aes_encrypt_block(const kt_aes_key_t *key, const uint8_t *in, uint8_t *out) {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    add_round_key(s, key->round_keys);
    for (unsigned round = 1; round < key->rounds; round++) {
        sub_bytes_shift_rows(s);
        mix_columns(s);
        add_round_key(s, key->round_keys + 16 * round);
    }
    // The last round has no column mixing, so it stays outside the loop.
    sub_bytes_shift_rows(s);
    add_round_key(s, key->round_keys + 16 * key->rounds);
    std::memcpy(out, s, 16);
}

void kt_aes_decrypt_block(const kt_aes_key_t *key, const uint8_t *in, uint8_t *out) {
    uint8_t s[16];
    std::memcpy(s, in, 16);
    add_round_key(s, key->round_keys + 16 * key->rounds);
    for (unsigned round = key->rounds - 1; round > 0; round--) {
        inv_shift_rows_sub_bytes(s);
        // The key is added before the columns are unmixed because encryption mixed them first and
        // added the key last.
        add_round_key(s, key->round_keys + 16 * round);
        inv_mix_columns(s);
    }
    inv_shift_rows_sub_bytes(s);
    add_round_key(s, key->round_keys);
    std::memcpy(out, s, 16);
}
