// Big integers against GMP: random operands of mixed signs around 2^30, 2^31, 2^32 and whole
// 16-bit digits, for every operation, with the destination fresh and aliased to each operand.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "py/misc.h"
#include "py/mpz.h"
#include "tests/leaf/leaf_support.h"

namespace {

// ---- Operands ----

struct Num {
    // Stays false when dig is empty, so zero has a single form and the text comparisons need no
    // case for minus zero.
    bool neg = false;
    std::vector<mpz_dig_t> dig;  // least significant first, no top zeros
};

// The fixed seed makes a full run repeatable. The tests share this one generator, though, so the
// operands a test draws depend on which tests ran before it and on how much they drew.
std::mt19937 rng(20240611);

Num from_u64(uint64_t mag, bool neg) {
    Num n;
    // Cuts the magnitude into 16-bit digits from the low end and stops once nothing is left, so
    // the top digit is never zero: 0x10002 becomes {2, 1}, and 0 becomes an empty vector that also
    // loses its sign.
    for (; mag; mag >>= 16) n.dig.push_back(mpz_dig_t(mag));
    n.neg = neg && !n.dig.empty();
    return n;
}

mpz_dig_t interesting_digit() {
    static const mpz_dig_t picks[] = {0, 1, 2, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    // Two draws in three are uniform; the third takes a digit at the edge of a carry, a borrow or
    // the sign bit, which uniform draws would rarely hit.
    return rng() % 3 ? mpz_dig_t(rng()) : picks[rng() % (sizeof picks / sizeof picks[0])];
}

// Values near 2^30, 2^31, 2^32 and 2^(16k), long values with edge digits, and small ones.
Num random_num(size_t max_digits = 10) {
    Num n;
    bool neg = rng() % 2;
    switch (rng() % 4) {
        case 0: {
            static const int powers[] = {30, 31, 32, 16, 48, 64};
            int p = powers[rng() % 6];
            int64_t delta = int64_t(rng() % 7) - 3;
            // The largest power here is 48 and the smallest 16, so the signed shift cannot
            // overflow and the sum stays positive even with a delta of -3.
            if (p < 64) return from_u64(uint64_t((int64_t(1) << p) + delta), neg);
            n.dig = {mpz_dig_t(delta), 0, 0, 0, 1};  // 2^64 + delta, delta >= 0 for this shape
            // Below 2^64 the value has four digits, not five, so the shape above is replaced: a
            // delta of -2 gives {0xFFFE, 0xFFFF, 0xFFFF, 0xFFFF}.
            if (delta < 0) n.dig = {mpz_dig_t(0x10000 + delta), 0xFFFF, 0xFFFF, 0xFFFF};
            break;
        }
        case 1: {
            size_t k = 1 + rng() % 6;  // a whole number of digits, near a power of 2^16
            // With k = 2 this yields either 0xFFFFFFFF, two full digits, or two zero digits that
            // get a 1 on top below, which is 2^32 in three digits.
            n.dig.assign(k, rng() % 2 ? 0xFFFF : 0);
            if (n.dig.back() == 0) n.dig.push_back(1);
            break;
        }
        case 2:
            return from_u64(rng() % 100000, neg);
        // max_digits limits this branch alone. The branch for whole digits can return seven digits
        // whatever the caller asks for, so random_num(3) does not promise a three-digit number.
        default: {
            size_t k = 1 + rng() % max_digits;
            for (size_t i = 0; i < k; i++) n.dig.push_back(interesting_digit());
            break;
        }
    }
    while (!n.dig.empty() && n.dig.back() == 0) n.dig.pop_back();
    // The trimming above can leave nothing when all the drawn digits were zero, so the sign is
    // settled only now.
    n.neg = neg && !n.dig.empty();
    return n;
}

// ---- Conversions the test trusts (written from the digits, not through mpz) ----

std::string hex(const mpz_dig_t *dig, size_t len, bool neg) {
    // Zero has to leave early, since the code below reads dig[len - 1].
    if (len == 0) return "0";
    std::string s = neg ? "-" : "";
    char buf[8];
    snprintf(buf, sizeof buf, "%x", dig[len - 1]);
    s += buf;
    for (size_t i = len - 1; i-- > 0;) {
        // Lower digits are padded to four places while the top one is not: {2, 1} prints as 10002,
        // where unpadded digits would run together as 12.
        snprintf(buf, sizeof buf, "%04x", dig[i]);
        s += buf;
    }
    return s;
}

std::string hex(const Num &n) {
    return hex(n.dig.data(), n.dig.size(), n.neg);
}

std::string hex(const mpz_t *z) {
    // Results pass through this overload, so each text comparison also checks the normal form. The
    // sign check matters because the text alone would hide a negative zero: an empty number prints
    // as 0 whatever its sign.
    EXPECT_TRUE(z->len == 0 || z->dig[z->len - 1] != 0) << "top digit must not be zero";
    EXPECT_FALSE(z->len == 0 && z->neg) << "zero must not be negative";
    return hex(z->dig, z->len, z->neg);
}

// An mpz holding n, built directly from its digits.
struct Big {
    mpz_t z;
    explicit Big(const Num &n) {
        mpz_init_zero(&z);
        if (!n.dig.empty()) {
            z.dig = m_new(mpz_dig_t, n.dig.size());
            // The capacity is exactly the digit count, with nothing to spare, so an in-place
            // operation whose result is longer than its operand has to grow the array while still
            // reading from it.
            z.alloc = n.dig.size();
            memcpy(z.dig, n.dig.data(), n.dig.size() * sizeof(mpz_dig_t));
        }
        z.len = n.dig.size();
        z.neg = n.neg;
    }
    Big() { mpz_init_zero(&z); }
    // The destructor releases z.dig, so a copied Big would release the same digits twice.
    Big(const Big &) = delete;
    ~Big() { mpz_deinit(&z); }
};

// ---- The oracle ----

std::vector<std::string> ask_gmp(const std::vector<std::string> &requests) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // request and answer files.
    std::string base = testing::TempDir() + "leaf_gmp_" + std::to_string(getpid());
    {
        // The inner block closes the stream before the command starts, so the oracle reads the
        // complete request file and not what happened to be flushed.
        std::ofstream out(base + ".in");
        for (const std::string &r : requests) out << r << '\n';
    }
    std::string cmd = std::string("'") + LEAF_GMP_ORACLE + "' < '" + base + ".in' > '" + base + ".out'";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> answers;
    std::ifstream in(base + ".out");
    for (std::string line; std::getline(in, line);) answers.push_back(line);
    remove((base + ".in").c_str());
    remove((base + ".out").c_str());
    EXPECT_EQ(answers.size(), requests.size());
    // After a count mismatch, which the line above has already reported, padding with empty
    // strings keeps the callers' indexing within bounds.
    answers.resize(requests.size());
    return answers;
}

// Runs `check(i, answer)` for every case once GMP has answered all of them; stops after a few
// failures so that one fault does not flood the log.
void against_gmp(const std::vector<std::string> &requests, const std::function<void(size_t, const std::string &)> &check) {
    std::vector<std::string> answers = ask_gmp(requests);
    // HasFailure covers the whole running test, so a failure inside ask_gmp means that no case is
    // checked, and a failing case ends the loop after its own checks have finished.
    for (size_t i = 0; i < requests.size() && !testing::Test::HasFailure(); i++) {
        SCOPED_TRACE(requests[i]);
        check(i, answers[i]);
    }
}

constexpr int CASES = 3000;

// ---- Binary and unary operations ----

using binary_fn = void (*)(mpz_t *, const mpz_t *, const mpz_t *);

struct BinaryOp {
    // Doubles as the verb of the request line, so it has to be a word the oracle understands as
    // well as a label for the trace.
    const char *name;
    binary_fn fn;
};

const BinaryOp binary_ops[] = {
    {"add", mpz_add_inpl}, {"sub", mpz_sub_inpl}, {"mul", mpz_mul_inpl},
    {"and", mpz_and_inpl}, {"or", mpz_or_inpl},   {"xor", mpz_xor_inpl},
};

TEST(Mpz, BinaryOperationsMatchGmpWithEveryAliasing) {
    for (const BinaryOp &op : binary_ops) {
        SCOPED_TRACE(op.name);
        std::vector<Num> a, b;
        std::vector<std::string> requests;
        for (int i = 0; i < CASES; i++) {
            a.push_back(random_num());
            // Every tenth pair holds equal values, so subtraction and xor must come out as a
            // proper zero; independent draws would seldom produce that. The two are still separate
            // objects when the operation runs.
            b.push_back(i % 10 == 0 ? a.back() : random_num());
            requests.push_back(std::string(op.name) + " " + hex(a.back()) + " " + hex(b.back()));
        }
        against_gmp(requests, [&](size_t i, const std::string &want) {
            Big x(a[i]), y(b[i]), fresh;
            op.fn(&fresh.z, &x.z, &y.z);
            EXPECT_EQ(hex(&fresh.z), want);
            // New operands are built for each aliasing, because the operation overwrites one of
            // its inputs.
            Big l(a[i]), r(b[i]);
            op.fn(&l.z, &l.z, &r.z);
            EXPECT_EQ(hex(&l.z), want) << "destination is the left operand";
            Big l2(a[i]), r2(b[i]);
            op.fn(&r2.z, &l2.z, &r2.z);
            EXPECT_EQ(hex(&r2.z), want) << "destination is the right operand";
        });
    }
}

TEST(Mpz, SquaringInPlaceMatchesGmp) {
    std::vector<Num> a;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        a.push_back(random_num());
        requests.push_back("mul " + hex(a.back()) + " " + hex(a.back()));
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        Big x(a[i]);
        // Here both sources and the destination are one object, which the binary test above never
        // does, so no digit of the input may be overwritten while it is still needed.
        mpz_mul_inpl(&x.z, &x.z, &x.z);
        EXPECT_EQ(hex(&x.z), want);
    });
}

TEST(Mpz, FloorDivisionMatchesGmp) {
    std::vector<Num> a, b;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES * 2; i++) {
        a.push_back(random_num(14));
        Num d;
        // Zero divisors are drawn again, since division by zero is refused and has its own test.
        // Alternating the limit between 3 and 9 digits mixes short divisors with longer ones.
        do d = random_num(i % 2 ? 3 : 9);
        while (d.dig.empty());
        b.push_back(d);
        requests.push_back("divmod " + hex(a.back()) + " " + hex(b.back()));
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        Big x(a[i]), y(b[i]), q, r;
        // ASSERT_TRUE returns from this lambda only; the loop in against_gmp then sees the failure
        // and stops.
        ASSERT_TRUE(mpz_divmod_inpl(&q.z, &r.z, &x.z, &y.z));
        EXPECT_EQ(hex(&q.z) + " " + hex(&r.z), want);
        Big x2(a[i]), y2(b[i]), r2;
        mpz_divmod_inpl(&x2.z, &r2.z, &x2.z, &y2.z);  // quotient over the dividend
        EXPECT_EQ(hex(&x2.z) + " " + hex(&r2.z), want);
        Big x3(a[i]), y3(b[i]), q3;
        mpz_divmod_inpl(&q3.z, &y3.z, &x3.z, &y3.z);  // remainder over the divisor
        EXPECT_EQ(hex(&q3.z) + " " + hex(&y3.z), want);
    });
}

TEST(Mpz, DivisionByZeroChangesNothing) {
    // The quotient starts at 7 so that one left untouched can be told from one that was cleared or
    // written before the refusal. The remainder pointer is null here.
    Big x(from_u64(5, false)), zero, q(from_u64(7, false));
    EXPECT_FALSE(mpz_divmod_inpl(&q.z, nullptr, &x.z, &zero.z));
    EXPECT_EQ(hex(&q.z), "7");
}

TEST(Mpz, UnaryOperationsAndComparisonMatchGmp) {
    struct {
        const char *name;
        void (*fn)(mpz_t *, const mpz_t *);
    } ops[] = {{"not", mpz_not_inpl}, {"neg", mpz_neg_inpl}, {"abs", mpz_abs_inpl}};
    std::vector<Num> a, b;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        a.push_back(random_num());
        b.push_back(i % 5 == 0 ? a.back() : random_num());
        // Operand i owns four consecutive answers: not, neg and abs at 4 * i + k, then cmp at 4 *
        // i + 3. The order of pushes here and the indices below have to change together.
        for (const auto &op : ops) requests.push_back(std::string(op.name) + " " + hex(a.back()));
        requests.push_back("cmp " + hex(a.back()) + " " + hex(b.back()));
    }
    std::vector<std::string> answers = ask_gmp(requests);
    for (size_t i = 0; i < a.size() && !HasFailure(); i++) {
        for (size_t k = 0; k < 3; k++) {
            Big x(a[i]), fresh;
            ops[k].fn(&fresh.z, &x.z);
            EXPECT_EQ(hex(&fresh.z), answers[4 * i + k]) << requests[4 * i + k];
            // The in-place call comes after the one into fresh, because it destroys the operand
            // both of them use.
            ops[k].fn(&x.z, &x.z);
            EXPECT_EQ(hex(&x.z), answers[4 * i + k]) << requests[4 * i + k] << " in place";
        }
        Big x(a[i]), y(b[i]);
        int c = mpz_cmp(&x.z, &y.z);
        // Only the sign of mpz_cmp is compared: a result of -7 becomes 0 - 1 = -1, and any
        // positive result becomes 1.
        EXPECT_EQ(std::to_string((c > 0) - (c < 0)), answers[4 * i + 3]) << requests[4 * i + 3];
    }
}

TEST(Mpz, ShiftsMatchGmpWithFloorSemantics) {
    static const size_t counts[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 64, 100, 170};
    std::vector<Num> a;
    std::vector<size_t> n;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        a.push_back(random_num());
        // Odd cases take a count at or next to a digit or word boundary, and even ones take 0 to
        // 199, which often exceeds the operand's bit length. A right shift that far must give 0,
        // or -1 for a negative operand, because it rounds down: -5 shifted by 1 is -3.
        n.push_back(i % 2 ? counts[rng() % 13] : rng() % 200);
        requests.push_back("shl " + hex(a.back()) + " " + std::to_string(n.back()));
        requests.push_back("shr " + hex(a.back()) + " " + std::to_string(n.back()));
    }
    std::vector<std::string> answers = ask_gmp(requests);
    for (size_t i = 0; i < a.size() && !HasFailure(); i++) {
        Big x(a[i]), l, r;
        mpz_shl_inpl(&l.z, &x.z, n[i]);
        mpz_shr_inpl(&r.z, &x.z, n[i]);
        EXPECT_EQ(hex(&l.z), answers[2 * i]) << requests[2 * i];
        EXPECT_EQ(hex(&r.z), answers[2 * i + 1]) << requests[2 * i + 1];
        Big y(a[i]), w(a[i]);
        mpz_shl_inpl(&y.z, &y.z, n[i]);
        mpz_shr_inpl(&w.z, &w.z, n[i]);
        EXPECT_EQ(hex(&y.z), answers[2 * i]) << requests[2 * i] << " in place";
        EXPECT_EQ(hex(&w.z), answers[2 * i + 1]) << requests[2 * i + 1] << " in place";
    }
}

TEST(Mpz, PowerMatchesGmp) {
    std::vector<Num> a;
    std::vector<unsigned> n;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES / 3; i++) {
        a.push_back(random_num(3));
        // Exponents run from 0 to 39. The base can still have seven digits, as with 2^96, whose
        // 39th power needs over 200 digits, so the case count is cut to a third.
        n.push_back(rng() % 40);
        requests.push_back("pow " + hex(a.back()) + " " + std::to_string(n.back()));
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        Big x(a[i]), e(from_u64(n[i], false)), fresh;
        mpz_pow_inpl(&fresh.z, &x.z, &e.z);
        EXPECT_EQ(hex(&fresh.z), want);
        mpz_pow_inpl(&x.z, &x.z, &e.z);
        EXPECT_EQ(hex(&x.z), want) << "in place";
    });
}

// Each row of a product (one per 32-bit word of the shorter operand) hands control to the
// background work once, so long products do not stall USB or displays.
TEST(Mpz, MultiplicationRunsBackgroundWorkOncePerRow) {
    Num a, b;
    a.dig.assign(40, 0x1234);
    b.dig.assign(25, 0xFFFF);
    Big x(a), y(b), r;
    long before = leaf_background_runs;
    mpz_mul_inpl(&r.z, &x.z, &y.z);
    // The 25 digits of b fill 12 words and half of another, which makes 13 rows; the 40 digits of
    // a would make 20, so the count also shows which operand drives the rows.
    EXPECT_EQ(leaf_background_runs - before, 13);
    before = leaf_background_runs;
    mpz_mul_inpl(&r.z, &y.z, &x.z);
    EXPECT_EQ(leaf_background_runs - before, 13) << "whichever side the shorter operand is on";
}

// Long operands: products above the Karatsuba threshold (balanced, lopsided, odd digit
// counts, all-ones digits that carry everywhere), long division by divisors of many words,
// and text of numbers many digit passes long.
Num long_num(size_t digits) {
    Num n;
    switch (rng() % 4) {
        case 0:
            n.dig.assign(digits, 0xFFFF);
            break;
        case 1:  // a power of two, minus a little
            n.dig.assign(digits, 0);
            // Needs digits to be at least 1, as back() on an empty vector is undefined.
            n.dig.back() = 1;
            if (rng() % 2) {
                // Takes exactly one off the power: with digits = 4, 2^48 becomes three digits of
                // 0xFFFF, and the zero left on top is trimmed below. With digits = 1 the result is
                // zero.
                n.dig.back() = 0;
                for (size_t i = 0; i + 1 < digits; i++) n.dig[i] = 0xFFFF;
            }
            break;
        default:
            for (size_t i = 0; i < digits; i++) n.dig.push_back(interesting_digit());
            break;
    }
    while (!n.dig.empty() && n.dig.back() == 0) n.dig.pop_back();
    n.neg = rng() % 2 && !n.dig.empty();
    return n;
}

size_t long_length() {
    static const size_t lengths[] = {63, 64, 65, 127, 128, 129, 200, 257, 513, 1000};
    // Two draws in three take a listed length, many of them a digit either side of a power of two;
    // the rest lie between 40 and 739. The 10 must match the size of the table.
    return rng() % 3 ? lengths[rng() % 10] : 40 + rng() % 700;
}

TEST(Mpz, LongProductsMatchGmp) {
    std::vector<Num> a, b;
    std::vector<std::string> requests;
    for (int i = 0; i < 300; i++) {
        a.push_back(long_num(long_length()));
        // Every seventh product is a square of equal values held in two objects. Of the others,
        // those with i divisible by 3 get a second operand of at most 130 digits, which gives the
        // lopsided shapes.
        b.push_back(i % 7 == 0 ? a.back() : long_num(i % 3 ? long_length() : 1 + rng() % 130));
        requests.push_back("mul " + hex(a.back()) + " " + hex(b.back()));
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        Big x(a[i]), y(b[i]), fresh;
        mpz_mul_inpl(&fresh.z, &x.z, &y.z);
        EXPECT_EQ(hex(&fresh.z), want);
        mpz_mul_inpl(&x.z, &x.z, &y.z);
        EXPECT_EQ(hex(&x.z), want) << "destination is the left operand";
    });
}

TEST(Mpz, LongDivisionMatchesGmp) {
    std::vector<Num> a, b;
    std::vector<std::string> requests;
    for (int i = 0; i < 600; i++) {
        Num d;
        do d = long_num(i % 4 ? 3 + rng() % 200 : long_length());
        while (d.dig.empty());
        // Drawn at least as long as the divisor, but trimming can leave it shorter, so the copy
        // below checks both lengths.
        Num n = long_num(d.dig.size() + rng() % 300);
        if (i % 5 == 0 && !n.dig.empty()) {
            // Dividends whose top words equal the divisor's: the quotient estimate saturates.
            for (size_t k = 0; k < d.dig.size() && k < n.dig.size(); k++) {
                // Aligns the two numbers at their top digits. The divisor's top digit is nonzero,
                // so the dividend stays in normal form without another trim.
                n.dig[n.dig.size() - 1 - k] = d.dig[d.dig.size() - 1 - k];
            }
        }
        a.push_back(n);
        b.push_back(d);
        requests.push_back("divmod " + hex(n) + " " + hex(d));
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        Big x(a[i]), y(b[i]), q, r;
        ASSERT_TRUE(mpz_divmod_inpl(&q.z, &r.z, &x.z, &y.z));
        EXPECT_EQ(hex(&q.z) + " " + hex(&r.z), want);
    });
}

TEST(Mpz, LongTextMatchesGmp) {
    std::vector<Num> a;
    std::vector<std::string> requests;
    for (int i = 0; i < 60; i++) {
        Num n = long_num(long_length());
        // mpz_set_from_str takes the sign as a separate argument, so the round trip below works on
        // bare magnitudes.
        n.neg = false;
        a.push_back(n);
        requests.push_back("tostr " + std::to_string(i % 3 ? 10 : 2 + i % 35) + " " + hex(n));
    }
    against_gmp(requests, [&](size_t i, const std::string &digits) {
        Big x(a[i]);
        // Must stay the same formula as in the request above, or the text would be compared with
        // digits of another base.
        unsigned base = i % 3 ? 10 : 2 + i % 35;
        std::vector<char> buf(mpz_as_str_size(&x.z, base, nullptr, 0));
        size_t n = mpz_as_str_inpl(&x.z, base, nullptr, 'a', 0, buf.data());
        EXPECT_EQ(std::string(buf.data(), n), digits);
        Big back;
        // A return value of n means that the parser consumed the whole text and did not stop early
        // at a character it refused.
        EXPECT_EQ(mpz_set_from_str(&back.z, buf.data(), n, false, base), n);
        EXPECT_EQ(hex(&back.z), hex(&x.z));
    });
}

// ---- Conversions ----

TEST(Mpz, MachineWordConversionsMatchGmp) {
    std::vector<Num> a;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        a.push_back(random_num(4));
        requests.push_back("trunc " + hex(a.back()));
        requests.push_back("checked " + hex(a.back()));
        requests.push_back("bits " + hex(a.back()));
        requests.push_back("float " + hex(a.back()));
    }
    // Exact ties between two floats (even and odd last mantissa bit, above 2^32 and near 2^128),
    // and a value far beyond the float range.
    for (uint64_t tie : {0x2000001ull, 0x2000003ull, 0x2000001ull << 30, 0x2000003ull << 37}) {
        // a.size() starts at 3000 here, so the signs alternate, beginning with a positive value.
        a.push_back(from_u64(tie, a.size() % 2));
    }
    for (mpz_dig_t top : {0xFFFF, 0x7FFF}) {
        Num n;
        n.dig.assign(8, 0);
        n.dig[6] = 0x8000;  // 2^128 - 2^104 + the half of an ulp
        n.dig[7] = top;
        a.push_back(n);
    }
    a.push_back(random_num(9));
    a.back().dig.resize(9, 0xFFFF);
    // The start index is worked out once, before the loop adds requests: 12000 / 4 = 3000, the
    // first of the values appended above. Each operand thus keeps its four answers at 4 * i.
    for (size_t i = requests.size() / 4; i < a.size(); i++) {
        requests.push_back("trunc " + hex(a[i]));
        requests.push_back("checked " + hex(a[i]));
        requests.push_back("bits " + hex(a[i]));
        requests.push_back("float " + hex(a[i]));
    }
    std::vector<std::string> answers = ask_gmp(requests);
    for (size_t i = 0; i < a.size() && !HasFailure(); i++) {
        Big x(a[i]);
        SCOPED_TRACE(hex(a[i]));
        EXPECT_EQ(std::to_string(mpz_as_int_truncated(&x.z)), answers[4 * i]);
        EXPECT_EQ(mpz_hash(&x.z), mpz_as_int_truncated(&x.z));
        int32_t v = 0;
        bool ok = mpz_as_int_checked(&x.z, &v);
        EXPECT_EQ(ok ? std::to_string(v) : "overflow", answers[4 * i + 1]);
        EXPECT_EQ(std::to_string(mpz_bit_length(&x.z)), answers[4 * i + 2]);
        float f = mpz_as_float(&x.z);
        uint32_t bits;
        // Comparing the bit pattern catches a result that is off by one unit in the last place,
        // which a tolerance would let through.
        memcpy(&bits, &f, 4);
        EXPECT_EQ(std::to_string(bits), answers[4 * i + 3]) << "float " << f;
        uint32_t u = 0;
        bool uok = mpz_as_uint_checked(&x.z, &u);
        // Digits carry no leading zeros, so their number alone decides the range: 0xFFFFFFFF has
        // two digits and fits, 2^32 has three and does not.
        EXPECT_EQ(uok, !a[i].neg && a[i].dig.size() <= 2);
        if (uok) {
            EXPECT_EQ(u, uint32_t(mpz_as_int_truncated(&x.z)));
        }
    }
}

TEST(Mpz, SixtyFourBitAndFloatSourcesAreExact) {
    const int64_t signed_cases[] = {0, 1, -1, INT64_MIN, INT64_MAX, int64_t(1) << 32, -(int64_t(1) << 31), 0x12345678};
    for (int64_t v : signed_cases) {
        Big x;
        mpz_set_from_ll(&x.z, v);
        // The magnitude is formed in unsigned arithmetic, because negating INT64_MIN as a signed
        // value overflows; 0 - uint64_t(v) gives 2^63.
        EXPECT_EQ(hex(&x.z), hex(from_u64(v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0))) << v;
    }
    Big u;
    mpz_set_from_ull(&u.z, UINT64_MAX);
    EXPECT_EQ(hex(&u.z), "ffffffffffffffff");

    // Floats: the integer value, truncated toward zero (2^100 and 1e30 are exact integers).
    struct {
        float f;
        const char *hex;
    } floats[] = {{0.0f, "0"}, {-0.0f, "0"}, {0.99f, "0"}, {-2.9f, "-2"}, {16777216.0f, "1000000"},
                  {0x1p100f, "10000000000000000000000000"}, {-0x1.fffffep127f, "-ffffff00000000000000000000000000"},
                  {1e-40f, "0"}};
    for (const auto &c : floats) {
        Big x;
        EXPECT_TRUE(mpz_set_from_float(&x.z, c.f));
        EXPECT_EQ(hex(&x.z), c.hex) << c.f;
    }
    Big x;
    // Infinity and NaN have no integer value and must be refused; x still reads as the zero it was
    // created with.
    EXPECT_FALSE(mpz_set_from_float(&x.z, INFINITY));
    EXPECT_FALSE(mpz_set_from_float(&x.z, NAN));
    EXPECT_EQ(hex(&x.z), "0");
}

std::string with_commas(const std::string &digits, char comma, size_t group) {
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // Groups are counted from the right: 1234567 in threes gets a comma with 6 and with 3
        // digits left, giving 1,234,567. The i > 0 test keeps one from leading a text such as 123.
        if (i > 0 && (digits.size() - i) % group == 0) out += comma;
        out += digits[i];
    }
    return out;
}

TEST(Mpz, TextInEveryBaseMatchesGmp) {
    std::vector<Num> a;
    std::vector<unsigned> base;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        a.push_back(random_num());
        base.push_back(2 + i % 35);
        // GMP is asked for the magnitude, because the prefix goes between sign and digits and the
        // expected text is assembled from those parts.
        Num mag = a.back();
        mag.neg = false;
        requests.push_back("tostr " + std::to_string(base.back()) + " " + hex(mag));
    }
    against_gmp(requests, [&](size_t i, const std::string &digits) {
        Big x(a[i]);
        std::string sign = a[i].neg ? "-" : "";
        // Sized for the longer of the two forms, with prefix and separators, so the same buffer
        // serves both calls.
        std::vector<char> buf(mpz_as_str_size(&x.z, base[i], "0z", ','));
        size_t n = mpz_as_str_inpl(&x.z, base[i], nullptr, 'a', 0, buf.data());
        EXPECT_EQ(std::string(buf.data(), n), sign + digits);
        EXPECT_EQ(buf[n], '\0');
        // Upper-case digits, a prefix after the sign, and separators every 3 or 4 digits.
        n = mpz_as_str_inpl(&x.z, base[i], "0z", 'A', ',', buf.data());
        std::string upper = digits;
        for (char &c : upper) c = char(toupper(c));
        // In base 10, -1234567 must read -0z1,234,567; other bases group by four.
        EXPECT_EQ(std::string(buf.data(), n), sign + "0z" + with_commas(upper, ',', base[i] == 10 ? 3 : 4));
        EXPECT_LT(n, buf.size());
    });
}

TEST(Mpz, ParsingTextInEveryBaseMatchesGmp) {
    const char *digit_chars = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> texts;
    std::vector<unsigned> base;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        unsigned b = 2 + i % 35;
        std::string plain, text;
        size_t k = 1 + rng() % 60;
        for (size_t j = 0; j < k; j++) {
            char c = digit_chars[rng() % b];
            if (rng() % 2) c = char(toupper(c));
            plain += c;
            text += c;
            // The separators go into text but not into plain, so the oracle sees digits alone. One
            // may also end the text, and the length check below then counts it as consumed.
            if (rng() % 8 == 0) text += '_';  // long literals may group digits
        }
        texts.push_back(text);
        base.push_back(b);
        requests.push_back("fromstr " + std::to_string(b) + " " + plain);
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        // Appends the smallest character that is no digit of the base, such as 2 for base 2 or a
        // for base 10. Base 36 uses up the alphabet and gets an exclamation mark. The 77 behind it
        // must not be read, though both are digits in most bases.
        std::string text = texts[i] + (base[i] < 36 ? std::string(1, digit_chars[base[i]]) : "!") + "77";
        Big x;
        size_t used = mpz_set_from_str(&x.z, text.data(), text.size(), false, base[i]);
        EXPECT_EQ(used, texts[i].size()) << "stops at the first character that is no digit of the base";
        EXPECT_EQ(hex(&x.z), want);
        mpz_set_from_str(&x.z, texts[i].data(), texts[i].size(), true, base[i]);
        // Parsing zero with the negative flag set must still give plain zero.
        EXPECT_EQ(hex(&x.z), want == "0" ? "0" : "-" + want);
    });
}

TEST(Mpz, BytesMatchGmpInBothOrders) {
    std::vector<Num> a;
    std::vector<size_t> len;
    std::vector<bool> is_signed;
    std::vector<std::string> requests;
    for (int i = 0; i < CASES; i++) {
        a.push_back(random_num(5));
        is_signed.push_back(i % 2);
        if (!is_signed.back()) a.back().neg = false;  // unsigned output rejects negatives first
        // Lengths of 0 to 11 bytes against operands of up to seven digits, or 14 bytes, produce
        // both values that fit and ones that overflow.
        len.push_back(rng() % 12);
        requests.push_back("tobytes " + hex(a.back()) + " " + std::to_string(len.back()) + " " +
                           std::to_string(int(is_signed.back())));
    }
    against_gmp(requests, [&](size_t i, const std::string &want) {
        Big x(a[i]);
        // The extra byte holds a marker that shows a write past the end; it is checked before the
        // overflow return, so refused conversions are covered too.
        std::vector<uint8_t> little(len[i] + 1, 0xAB), big(len[i] + 1, 0xAB);
        bool ok = mpz_as_bytes(&x.z, false, is_signed[i], len[i], little.data());
        EXPECT_EQ(mpz_as_bytes(&x.z, true, is_signed[i], len[i], big.data()), ok);
        EXPECT_EQ(little[len[i]], 0xAB) << "wrote past the requested length";
        if (want == "overflow") {
            EXPECT_FALSE(ok);
            return;
        }
        ASSERT_TRUE(ok);
        std::string got;
        char pair[3];
        for (size_t k = 0; k < len[i]; k++) {
            snprintf(pair, sizeof pair, "%02x", little[k]);
            got += pair;
            EXPECT_EQ(big[len[i] - 1 - k], little[k]);
        }
        // A zero-length result is written as a single dash in the answer, since an empty string
        // would show nothing.
        EXPECT_EQ(got.empty() ? "-" : got, want);
        // Reading the unsigned bytes back gives the value modulo 2^(8 len).
        if (!a[i].neg) {
            Big back;
            mpz_set_from_bytes(&back.z, true, len[i], big.data());
            EXPECT_EQ(hex(&back.z), hex(&x.z));
        }
    });
}

// Every operation frees its scratch digits.
TEST(Mpz, OperationsFreeTheirScratchSpace) {
    // The count is compared after the inner block ends, when the destructors have released the
    // operands' own digits, so a remaining difference is scratch space that was kept.
    long before = leaf_live_allocations;
    {
        Big a(random_num(8)), b(random_num(8)), five(from_u64(5, false)), r, q;
        mpz_mul_inpl(&a.z, &a.z, &b.z);
        mpz_pow_inpl(&r.z, &b.z, &five.z);
        if (b.z.len) mpz_divmod_inpl(&q.z, &r.z, &a.z, &b.z);
        // Ample room: two operands of at most eight digits give a product below 2^256, which is at
        // most 92 digits in base 7 plus sign and terminator.
        char text[400];
        mpz_as_str_inpl(&a.z, 7, nullptr, 'a', 0, text);
    }
    EXPECT_EQ(leaf_live_allocations, before);
}

TEST(Mpz, DigitArraysGrowToExactlyWhatIsNeeded) {
    Big a(from_u64(0xFFFFFFFF, false)), b(from_u64(1, false)), r;
    mpz_add_inpl(&r.z, &a.z, &b.z);  // 2^32: three digits, room for the carry of a 2-digit sum
    EXPECT_EQ(hex(&r.z), "100000000");
    EXPECT_EQ(r.z.alloc, 3u);
    Big small;
    mpz_set_from_int(&small.z, 5);
    EXPECT_EQ(small.z.alloc, 2u) << "at least two digits";
    // Zero needs no digits, yet the array from the previous value stays for reuse.
    mpz_set_from_int(&small.z, 0);
    EXPECT_EQ(small.z.alloc, 2u) << "never shrunk";

    mpz_dig_t buffer[MPZ_NUM_DIG_FOR_INT];
    mpz_t fixed;
    mpz_init_fixed_from_int(&fixed, buffer, MPZ_NUM_DIG_FOR_INT, -(1 << 30));
    EXPECT_EQ(hex(&fixed), "-40000000");
    mpz_deinit(&fixed);  // the caller's buffer is not freed
    EXPECT_EQ(fixed.dig, buffer);
}

}  // namespace
