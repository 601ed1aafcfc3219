// Magnitude arithmetic a 32-bit word at a time: sums, differences, schoolbook and Karatsuba
// products, and long division with a quotient word estimated from a precomputed reciprocal of
// the divisor's top word, so no step needs a hardware 64-by-32 division.
#include "py/mpn.h"

#include <cstring>

#include "py/misc.h"
#include "supervisor/shared/background_callback.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "two digits are read as one word");

namespace {

using word_t = uint32_t;
using dword_t = uint64_t;

// Products whose shorter operand has fewer words than this are cheaper by schoolbook rows.
constexpr size_t KARATSUBA_WORDS = 32;

inline size_t words_of(size_t digits) { return (digits + 1) / 2; }

inline word_t load_word(const mpz_dig_t *d) {
    word_t w;
    std::memcpy(&w, d, sizeof w);
    return w;
}
inline void store_word(mpz_dig_t *d, word_t w) { std::memcpy(d, &w, sizeof w); }

// Word i of a magnitude of len digits: the top word of an odd length has only its low digit.
inline word_t word_at(const mpz_dig_t *d, size_t len, size_t i) {
    return 2 * i + 1 < len ? load_word(d + 2 * i) : d[2 * i];
}

// The words of a magnitude held in digits, or in a plain word array.
struct digit_words {
    const mpz_dig_t *d;
    size_t len;
    word_t operator[](size_t i) const { return word_at(d, len, i); }
};
struct plain_words {
    const word_t *w;
    word_t operator[](size_t i) const { return w[i]; }
};

// Where a product's or quotient's words go.
struct plain_sink {
    word_t *w;
    word_t get(size_t i) const { return w[i]; }
    void set(size_t i, word_t v) const { w[i] = v; }
};

// r[0, la + lb) += a * b, one row per word of b; r must be zero above the rows already added.
template <typename Sink, typename A, typename B> void mul_rows(Sink r, A a, size_t la, B b, size_t lb) {
    for (size_t i = 0; i < lb; i++) {
        dword_t bw = b[i], carry = 0;
        for (size_t j = 0; j < la; j++) {
            dword_t t = a[j] * bw + r.get(i + j) + carry;
            r.set(i + j, word_t(t));
            carry = t >> 32;
        }
        r.set(i + la, word_t(carry));
        background_callback_run_all();
    }
}

// Words [0, words_of(alen) + 1) of d get a * b, or have it added when not first.
void mul_row(mpz_dig_t *d, const mpz_dig_t *a, size_t alen, word_t b, bool first) {
    dword_t carry = 0;
    size_t j = 0;
    for (; 2 * j + 1 < alen; j++) {
        dword_t t = dword_t(load_word(a + 2 * j)) * b + carry + (first ? 0 : load_word(d + 2 * j));
        store_word(d + 2 * j, word_t(t));
        carry = t >> 32;
    }
    if (2 * j < alen) { // the odd top digit
        dword_t t = dword_t(a[2 * j]) * b + carry + (first ? 0 : load_word(d + 2 * j));
        store_word(d + 2 * j, word_t(t));
        carry = t >> 32;
        j++;
    }
    store_word(d + 2 * j, word_t(carry));
}

// r[0, n) += a[0, m) with m <= n; returns the carry out of the top word.
word_t add_into(word_t *r, size_t n, const word_t *a, size_t m) {
    dword_t carry = 0;
    size_t i = 0;
    for (; i < m; i++) {
        carry += dword_t(r[i]) + a[i];
        r[i] = word_t(carry);
        carry >>= 32;
    }
    for (; carry && i < n; i++) {
        carry += r[i];
        r[i] = word_t(carry);
        carry >>= 32;
    }
    return word_t(carry);
}

// r[0, n) -= a[0, m) with m <= n and r >= a.
void sub_from(word_t *r, size_t n, const word_t *a, size_t m) {
    word_t borrow = 0;
    size_t i = 0;
    for (; i < m; i++) {
        word_t x = r[i], y = a[i];
        word_t d = x - y - borrow;
        borrow = (x < y) || (x == y && borrow);
        r[i] = d;
    }
    for (; borrow && i < n; i++) {
        borrow = r[i] == 0;
        r[i]--;
    }
}

// Scratch words karatsuba(n) needs: at each level the two sums and their product, then the
// level below for the product of the sums.
size_t karatsuba_scratch(size_t n) {
    size_t total = 0;
    while (n >= KARATSUBA_WORDS) {
        size_t m = n - n / 2;
        total += 4 * (m + 1);
        n = m + 1;
    }
    return total;
}

// r[0, 2n) = a[0, n) * b[0, n): with a = a1 B^h + a0 and b likewise, the middle part
// a0 b1 + a1 b0 is (a0 + a1)(b0 + b1) - a0 b0 - a1 b1, three products instead of four.
void karatsuba(word_t *r, const word_t *a, const word_t *b, size_t n, word_t *scratch) {
    if (n < KARATSUBA_WORDS) {
        std::memset(r, 0, 2 * n * sizeof(word_t));
        mul_rows(plain_sink{r}, plain_words{a}, n, plain_words{b}, n);
        return;
    }
    size_t h = n / 2, m = n - h;
    karatsuba(r, a, b, h, scratch);                 // a0 b0 in r[0, 2h)
    karatsuba(r + 2 * h, a + h, b + h, m, scratch); // a1 b1 in r[2h, 2n)
    word_t *sa = scratch, *sb = sa + (m + 1), *t = sb + (m + 1);
    std::memcpy(sa, a + h, m * sizeof(word_t));
    sa[m] = add_into(sa, m, a, h);
    std::memcpy(sb, b + h, m * sizeof(word_t));
    sb[m] = add_into(sb, m, b, h);
    karatsuba(t, sa, sb, m + 1, t + 2 * (m + 1));
    sub_from(t, 2 * (m + 1), r, 2 * h);
    sub_from(t, 2 * (m + 1), r + 2 * h, 2 * m);
    add_into(r + h, 2 * n - h, t, 2 * (m + 1));
}

// r[0, la + lb) = a * b for la >= lb >= KARATSUBA_WORDS: Karatsuba on lb-word slices of a.
void karatsuba_unbalanced(word_t *r, const word_t *a, size_t la, const word_t *b, size_t lb) {
    size_t scratch_words = karatsuba_scratch(lb);
    word_t *work = (word_t *)m_malloc_without_collect((2 * lb + scratch_words) * sizeof(word_t));
    word_t *product = work, *scratch = work + 2 * lb;
    std::memset(r, 0, (la + lb) * sizeof(word_t));
    for (size_t off = 0; off < la; off += lb) {
        size_t len = la - off < lb ? la - off : lb;
        if (len == lb) {
            karatsuba(product, a + off, b, lb, scratch);
        } else {
            std::memset(product, 0, (len + lb) * sizeof(word_t));
            mul_rows(plain_sink{product}, plain_words{b}, lb, plain_words{a + off}, len);
        }
        add_into(r + off, la + lb - off, product, len + lb);
    }
    m_free(work);
}

word_t *words_copy(word_t *w, const mpz_dig_t *d, size_t len) {
    for (size_t i = 0, n = words_of(len); i < n; i++) {
        w[i] = word_at(d, len, i);
    }
    return w;
}

// Trimmed length in digits of a word array of n words.
size_t digits_of(const word_t *w, size_t n) {
    while (n > 0 && w[n - 1] == 0) n--;
    if (n == 0) return 0;
    return 2 * n - (w[n - 1] >> 16 == 0 ? 1 : 0);
}

// ---- Division ----

// The reciprocal of a divisor word d with its top bit set: floor((B^2 - 1) / d) - B, B = 2^32.
inline word_t reciprocal(word_t d) { return word_t(~dword_t(0) / d - (dword_t(1) << 32)); }

// (u1 B + u0) / d for u1 < d, d normalised with reciprocal v: the quotient, the remainder in
// *rem. Two products and two corrections (Moller and Granlund's division by an invariant).
inline word_t div_2by1(word_t u1, word_t u0, word_t d, word_t v, word_t *rem) {
    dword_t q = dword_t(v) * u1 + ((dword_t(u1) << 32) | u0);
    word_t q1 = word_t(q >> 32) + 1, q0 = word_t(q);
    word_t r = u0 - q1 * d;
    if (r > q0) {
        q1--;
        r += d;
    }
    if (r >= d) {
        q1++;
        r -= d;
    }
    *rem = r;
    return q1;
}

inline int leading_zeros(word_t w) { return __builtin_clz(w); }

// Knuth's long division on normalised words: r holds the shifted dividend in n + 1 words and
// ends with the shifted remainder in its low m words; q gets n - m + 1 words. m >= 2, and the
// top word of d has its top bit set.
void divmod_normalised(word_t *q, word_t *r, size_t n, const word_t *d, size_t m) {
    word_t d1 = d[m - 1], d0 = d[m - 2], v = reciprocal(d1);
    for (size_t j = n - m + 1; j-- > 0;) {
        word_t u2 = r[j + m], u1 = r[j + m - 1], u0 = r[j + m - 2];
        // An estimate from the top three words against the top two of d: never too small, and
        // at most one too large after the correction below.
        word_t qhat, rhat;
        bool rhat_full; // rhat reached B: the test below can no longer fail
        if (u2 >= d1) {
            qhat = ~word_t(0);
            rhat = u1 + d1;
            rhat_full = rhat < u1;
        } else {
            qhat = div_2by1(u2, u1, d1, v, &rhat);
            rhat_full = false;
        }
        while (!rhat_full && dword_t(qhat) * d0 > ((dword_t(rhat) << 32) | u0)) {
            qhat--;
            word_t before = rhat;
            rhat += d1;
            rhat_full = rhat < before;
        }
        dword_t carry = 0;
        for (size_t i = 0; i < m; i++) {
            dword_t p = dword_t(qhat) * d[i] + carry;
            word_t lo = word_t(p), x = r[j + i];
            carry = (p >> 32) + (x < lo);
            r[j + i] = x - lo;
        }
        bool negative = dword_t(r[j + m]) < carry;
        r[j + m] = word_t(r[j + m] - carry);
        if (negative) {
            qhat--;
            r[j + m] += add_into(r + j, m, d, m);
        }
        q[j] = qhat;
    }
}

// Division by one word: q[0, n) = w / d and the remainder, with the numerator and the divisor
// shifted left on the fly so that d is normalised.
template <typename A, typename Sink> word_t div_by_word(Sink q, A w, size_t n, word_t divisor) {
    int s = leading_zeros(divisor);
    word_t d = divisor << s, v = reciprocal(d);
    word_t r = s ? w[n - 1] >> (32 - s) : 0;
    for (size_t i = n; i-- > 0;) {
        word_t lower = i ? w[i - 1] : 0;
        word_t u = s ? (w[i] << s) | (lower >> (32 - s)) : w[i];
        q.set(i, div_2by1(r, u, d, v, &r));
    }
    return r >> s;
}

// A sink for a quotient written over its own dividend's digits: the top word of an odd
// length is one digit.
struct digit_quotient {
    mpz_dig_t *d;
    size_t len;
    void set(size_t i, word_t w) const {
        if (2 * i + 1 < len) {
            store_word(d + 2 * i, w);
        } else {
            d[2 * i] = mpz_dig_t(w);
        }
    }
};

} // namespace

size_t mpn_trim(const mpz_dig_t *d, size_t len) {
    while (len > 0 && d[len - 1] == 0) len--;
    return len;
}

int mpn_cmp(const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen) {
    if (alen != blen) return alen < blen ? -1 : 1;
    for (size_t i = alen; i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

size_t mpn_add(mpz_dig_t *dest, const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen) {
    dword_t carry = 0;
    size_t i = 0;
    for (; i + 2 <= blen; i += 2) {
        carry += dword_t(load_word(a + i)) + load_word(b + i);
        store_word(dest + i, word_t(carry));
        carry >>= 32;
    }
    for (; i < blen; i++) { // the odd top digit of b
        carry += dword_t(a[i]) + b[i];
        dest[i] = mpz_dig_t(carry);
        carry >>= 16;
    }
    for (; i + 2 <= alen; i += 2) {
        carry += load_word(a + i);
        store_word(dest + i, word_t(carry));
        carry >>= 32;
    }
    for (; i < alen; i++) {
        carry += a[i];
        dest[i] = mpz_dig_t(carry);
        carry >>= 16;
    }
    dest[alen] = mpz_dig_t(carry);
    return alen + (carry != 0);
}

size_t mpn_sub(mpz_dig_t *dest, const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen) {
    int64_t borrow = 0; // 0 or -1
    size_t i = 0;
    for (; i + 2 <= blen; i += 2) {
        borrow += int64_t(load_word(a + i)) - load_word(b + i);
        store_word(dest + i, word_t(borrow));
        borrow >>= 32;
    }
    for (; i < blen; i++) {
        borrow += int64_t(a[i]) - b[i];
        dest[i] = mpz_dig_t(borrow);
        borrow >>= 16;
    }
    for (; borrow && i + 2 <= alen; i += 2) {
        borrow += load_word(a + i);
        store_word(dest + i, word_t(borrow));
        borrow >>= 32;
    }
    for (; borrow && i < alen; i++) {
        borrow += a[i];
        dest[i] = mpz_dig_t(borrow);
        borrow >>= 16;
    }
    if (dest != a && i < alen) {
        std::memcpy(dest + i, a + i, (alen - i) * sizeof(mpz_dig_t));
    }
    return mpn_trim(dest, alen);
}

size_t mpn_mul_room(size_t alen, size_t blen) { return 2 * (words_of(alen) + words_of(blen)); }

size_t mpn_mul(mpz_dig_t *dest, const mpz_dig_t *a, size_t alen, const mpz_dig_t *b, size_t blen) {
    if (words_of(alen) < words_of(blen)) {
        const mpz_dig_t *t = a;
        a = b;
        b = t;
        size_t tl = alen;
        alen = blen;
        blen = tl;
    }
    size_t la = words_of(alen), lb = words_of(blen);
    if (lb < KARATSUBA_WORDS) {
        // The rows run over the shorter operand, so a big number times a small one is one pass;
        // the first row writes the product words, the others add into them.
        for (size_t i = 0; i < lb; i++) {
            mul_row(dest + 2 * i, a, alen, word_at(b, blen, i), i == 0);
            background_callback_run_all();
        }
        return mpn_trim(dest, alen + blen);
    }
    word_t *w = (word_t *)m_malloc_without_collect(2 * (la + lb) * sizeof(word_t));
    word_t *wa = words_copy(w + la + lb, a, alen), *wb = words_copy(wa + la, b, blen);
    karatsuba_unbalanced(w, wa, la, wb, lb);
    size_t len = digits_of(w, la + lb);
    std::memcpy(dest, w, len * sizeof(mpz_dig_t));
    m_free(w);
    return len;
}

size_t mpn_mul_word_add(mpz_dig_t *z, size_t len, uint32_t mul, uint32_t add) {
    dword_t carry = add;
    size_t i = 0;
    for (; i + 2 <= len; i += 2) {
        carry += dword_t(load_word(z + i)) * mul;
        store_word(z + i, word_t(carry));
        carry >>= 32;
    }
    if (i < len) {
        carry += dword_t(z[i]) * mul;
        z[i++] = mpz_dig_t(carry);
        carry >>= 16;
    }
    z[i] = mpz_dig_t(carry);
    z[i + 1] = mpz_dig_t(carry >> 16);
    return mpn_trim(z, i + 2);
}

uint32_t mpn_div_word(mpz_dig_t *z, size_t *len, uint32_t divisor) {
    if (*len == 0) return 0;
    word_t r = div_by_word(digit_quotient{z, *len}, digit_words{z, *len}, words_of(*len), divisor);
    *len = mpn_trim(z, *len);
    return r;
}

void mpn_divmod(mpz_dig_t *quo, size_t *qlen, mpz_dig_t *rem, size_t *rlen, const mpz_dig_t *num, size_t nlen,
                const mpz_dig_t *den, size_t dlen) {
    size_t n = words_of(nlen), m = words_of(dlen);
    // The quotient, the dividend shifted with one more word, the shifted divisor.
    word_t *w = (word_t *)m_malloc_without_collect((n - m + 1 + n + 1 + m) * sizeof(word_t));
    word_t *q = w, *r = q + (n - m + 1), *d = r + n + 1;
    if (m == 1) {
        r[0] = div_by_word(plain_sink{q}, digit_words{num, nlen}, n, word_at(den, dlen, 0));
        for (size_t i = 1; i <= n; i++) r[i] = 0;
    } else {
        int s = leading_zeros(word_at(den, dlen, m - 1));
        word_t carry = 0;
        for (size_t i = 0; i < m; i++) {
            word_t x = word_at(den, dlen, i);
            d[i] = (x << s) | carry;
            carry = s ? x >> (32 - s) : 0;
        }
        carry = 0;
        for (size_t i = 0; i < n; i++) {
            word_t x = word_at(num, nlen, i);
            r[i] = (x << s) | carry;
            carry = s ? x >> (32 - s) : 0;
        }
        r[n] = carry;
        divmod_normalised(q, r, n, d, m);
        for (size_t i = 0; i < m; i++) { // the remainder shifted back
            word_t upper = i + 1 < m ? r[i + 1] : 0;
            r[i] = s ? (r[i] >> s) | (upper << (32 - s)) : r[i];
        }
        for (size_t i = m; i <= n; i++) r[i] = 0;
    }
    *qlen = digits_of(q, n - m + 1);
    *rlen = digits_of(r, m);
    std::memcpy(quo, q, *qlen * sizeof(mpz_dig_t));
    std::memcpy(rem, r, *rlen * sizeof(mpz_dig_t));
    m_free(w);
}
