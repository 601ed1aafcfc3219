// The reference for the big-integer tests: answers one request a line with GMP. It is built for
// the host's native word size (GMP is not installed for -m32), and the 32-bit tests drive it
// through files.
//
// Numbers are written in hex with an optional '-' ("0" for zero); counts and bases in decimal.
//   add|sub|mul|and|or|xor A B    -> A op B (bitwise on two's complement)
//   not|neg|abs A                 -> ~A, -A, |A|
//   divmod A B                    -> Q R (floor division)
//   shl|shr A N, pow A N          -> A << N, A >> N (floor), A ** N
//   cmp A B                       -> -1, 0 or 1
//   tostr BASE A                  -> A in BASE, lower case
//   fromstr BASE TEXT             -> the value of TEXT in BASE
//   tobytes A LEN SIGNED          -> LEN bytes of two's complement, least significant first
//                                    (hex pairs), or "overflow"
//   float A                       -> bits of the nearest single-precision float (ties to even)
//   trunc A                       -> the low 32 bits as a signed decimal
//   checked A                     -> A in decimal when |A| < 2^31, else "overflow"
//   bits A                        -> bits of |A|
#include <gmp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

struct Z {
    mpz_t v;
    Z() { mpz_init(v); }
    ~Z() { mpz_clear(v); }
};

void read_hex(mpz_t out, const std::string &text) {
    bool neg = !text.empty() && text[0] == '-';
    mpz_set_str(out, text.c_str() + neg, 16);
    if (neg) mpz_neg(out, out);
}

std::string hex(const mpz_t v) {
    char *s = mpz_get_str(nullptr, 16, v);
    std::string out = s;
    free(s);
    return out;
}

// The float nearest to v, found by comparing v exactly with the neighbours of a first guess.
uint32_t nearest_float_bits(const mpz_t v) {
    float guess = float(mpz_get_d(v));
    Z best_err, err, c;
    float best = guess;
    bool have = false;
    for (float cand : {nextafterf(guess, -INFINITY), guess, nextafterf(guess, INFINITY)}) {
        if (std::isinf(cand)) {
            // Beyond the largest float the value rounds to infinity from 2^128 - 2^103 on.
            mpz_set_ui(c.v, 1);
            mpz_mul_2exp(c.v, c.v, 128);
            Z half;
            mpz_set_ui(half.v, 1);
            mpz_mul_2exp(half.v, half.v, 103);
            mpz_sub(c.v, c.v, half.v);
            Z a;
            mpz_abs(a.v, v);
            if (mpz_cmp(a.v, c.v) >= 0) {
                best = cand;
                have = true;
                break;
            }
            continue;
        }
        mpz_set_d(c.v, cand);
        mpz_sub(err.v, v, c.v);
        mpz_abs(err.v, err.v);
        uint32_t bits;
        memcpy(&bits, &cand, 4);
        int d = have ? mpz_cmp(err.v, best_err.v) : -1;
        uint32_t best_bits;
        memcpy(&best_bits, &best, 4);
        if (d < 0 || (d == 0 && (bits & 1) == 0 && (best_bits & 1) == 1)) {
            best = cand;
            mpz_set(best_err.v, err.v);
            have = true;
        }
    }
    uint32_t bits;
    memcpy(&bits, &best, 4);
    return bits;
}

std::string answer(const std::string &line) {
    std::istringstream in(line);
    std::string op, a_text, b_text;
    in >> op;
    Z a, b, r, q;
    auto two = [&] {
        in >> a_text >> b_text;
        read_hex(a.v, a_text);
        read_hex(b.v, b_text);
    };
    auto one = [&] {
        in >> a_text;
        read_hex(a.v, a_text);
    };
    unsigned long n;
    if (op == "add") { two(); mpz_add(r.v, a.v, b.v); return hex(r.v); }
    if (op == "sub") { two(); mpz_sub(r.v, a.v, b.v); return hex(r.v); }
    if (op == "mul") { two(); mpz_mul(r.v, a.v, b.v); return hex(r.v); }
    if (op == "and") { two(); mpz_and(r.v, a.v, b.v); return hex(r.v); }
    if (op == "or") { two(); mpz_ior(r.v, a.v, b.v); return hex(r.v); }
    if (op == "xor") { two(); mpz_xor(r.v, a.v, b.v); return hex(r.v); }
    if (op == "not") { one(); mpz_com(r.v, a.v); return hex(r.v); }
    if (op == "neg") { one(); mpz_neg(r.v, a.v); return hex(r.v); }
    if (op == "abs") { one(); mpz_abs(r.v, a.v); return hex(r.v); }
    if (op == "cmp") { two(); int c = mpz_cmp(a.v, b.v); return std::to_string((c > 0) - (c < 0)); }
    if (op == "divmod") { two(); mpz_fdiv_qr(q.v, r.v, a.v, b.v); return hex(q.v) + " " + hex(r.v); }
    if (op == "shl") { one(); in >> n; mpz_mul_2exp(r.v, a.v, n); return hex(r.v); }
    if (op == "shr") { one(); in >> n; mpz_fdiv_q_2exp(r.v, a.v, n); return hex(r.v); }
    if (op == "pow") { one(); in >> n; mpz_pow_ui(r.v, a.v, n); return hex(r.v); }
    if (op == "tostr") {
        int base;
        in >> base;
        one();
        char *s = mpz_get_str(nullptr, base, a.v);
        std::string out = s;
        free(s);
        return out;
    }
    if (op == "fromstr") {
        int base;
        std::string text;
        in >> base >> text;
        mpz_set_str(r.v, text.c_str(), base);
        return hex(r.v);
    }
    if (op == "tobytes") {
        one();
        unsigned long len;
        int is_signed;
        in >> len >> is_signed;
        Z lo, hi;
        mpz_set_ui(hi.v, 1);
        mpz_mul_2exp(hi.v, hi.v, 8 * len - (is_signed && len ? 1 : 0));
        if (is_signed) mpz_neg(lo.v, hi.v);
        bool fits = mpz_cmp(a.v, lo.v) >= 0 && mpz_cmp(a.v, hi.v) < 0;
        if (len == 0) fits = mpz_sgn(a.v) == 0;
        if (!fits) return "overflow";
        mpz_fdiv_r_2exp(r.v, a.v, 8 * len);
        std::string out;
        char pair[3];
        for (unsigned long k = 0; k < len; k++) {
            Z byte;
            mpz_fdiv_q_2exp(byte.v, r.v, 8 * k);
            snprintf(pair, sizeof pair, "%02lx", mpz_fdiv_ui(byte.v, 256));
            out += pair;
        }
        return out.empty() ? "-" : out;
    }
    if (op == "float") { one(); return std::to_string(nearest_float_bits(a.v)); }
    if (op == "trunc") {
        one();
        mpz_fdiv_r_2exp(r.v, a.v, 32);
        return std::to_string(int32_t(uint32_t(mpz_get_ui(r.v))));
    }
    if (op == "checked") {
        one();
        mpz_abs(r.v, a.v);
        if (mpz_sizeinbase(r.v, 2) > 31) return "overflow";
        return std::to_string(mpz_get_si(a.v));
    }
    if (op == "bits") { one(); return std::to_string(mpz_sgn(a.v) ? mpz_sizeinbase(a.v, 2) : 0); }
    return "unknown request " + op;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) std::cout << answer(line) << '\n';
    return 0;
}
