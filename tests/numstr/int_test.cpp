// Integers at the object layer: every operator through the runtime's dispatch, and the text,
// bytes and machine-word conversions, against GMP over operands of both signs around the
// small-int range, the machine word and whole 16-bit digits.

#include <cstring>
#include <functional>
#include <random>

#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/parsenum.h"
#include "tests/numstr/numstr_support.h"

namespace {

using Int = NumStr;

// One generator with a fixed seed serves the whole file, so runs repeat exactly. The draws are
// shared state, though: a test run alone through a filter gets other operands than in a full run,
// and adding a draw to one test changes the operands of the tests that run after it.
std::mt19937 rng(20261220);

kt_obj_t op(kt_binary_op_t o, kt_obj_t a, kt_obj_t b) { return kt_binary_op(o, a, b); }

// The oracle's notation: hex digits with an optional '-'.
std::string hex(kt_obj_t v) {
    // Sixteen bytes are too few for many operands here, which reach 48 hex digits. The formatter
    // therefore gets the addresses of buffer and size, and the text must be taken from the
    // returned pointer and length, not from stack_buf.
    char stack_buf[16];
    char *buf = stack_buf;
    size_t size = sizeof(stack_buf), len;
    char *text = kt_obj_int_formatted(&buf, &size, &len, v, 16, nullptr, 'a', 0);
    return std::string(text, len);
}

kt_obj_t from_hex(const std::string &h) {
    // The sign has to move in front of the prefix, because big() reads "-0x..." and not "0x-...".
    // The bool also serves as the number of characters to skip: "-ff" becomes "-" + "0x" + "ff".
    bool neg = h[0] == '-';
    return big(std::string(neg ? "-" : "") + "0x" + h.substr(neg));
}

// Operands near the boundaries that matter (2^30, 2^31, 2^32 and multiples of 16 bits), or
// of random length, with either sign; now and then a small int.
kt_obj_t random_operand() {
    // Exponents of two. The multiples of 16 put operands on both sides of a digit boundary, where
    // carries and borrows change the number of digits.
    static const int edges[] = {30, 31, 32, 16, 48, 64, 80, 96, 112, 128, 160};
    // Kinds 2 and 3 share the last branch, so about half of the operands lie next to a power of
    // two, a quarter are 32-bit values and a quarter are random hex digits.
    int kind = (int)(rng() % 4);
    kt_obj_t v;
    if (kind == 0) {
        // The cast brings in negative values, and the shift spreads the magnitudes: a shift of 30
        // leaves -2 to 1, zero included, while a shift of 0 often leaves a value outside the
        // small-int range.
        v = I((long long)(int32_t)rng() >> (rng() % 31));
    } else if (kind == 1) {
        std::string digits;
        // One to 48 digits make up to 192 bits. Leading zeros are possible, so the value can be
        // shorter than its text, or zero.
        for (int n = 1 + (int)(rng() % 48); n > 0; --n) {
            digits += "0123456789abcdef"[rng() % 16];
        }
        v = from_hex(digits);
    } else {
        int k = edges[rng() % (sizeof(edges) / sizeof(edges[0]))];
        // Adds -3 to 3 to the power, so that k = 16 gives 65533 to 65539.
        v = op(KT_BINARY_OP_ADD, op(KT_BINARY_OP_LSHIFT, I(1), I(k)), I((int)(rng() % 7) - 3));
    }
    // Half of the values are negated by subtracting them from 0. The result is kept because the
    // tests store operands in vectors and lambdas.
    return keep(rng() % 2 ? op(KT_BINARY_OP_SUBTRACT, I(0), v) : v);
}

// Pairs the request word the GMP program understands with the operator that must give the same
// answer. Several operators may share a word.
struct binary_case {
    const char *gmp;
    kt_binary_op_t op;
};

TEST_F(Int, BinaryOperatorsMatchGmpForSmallAndBigOperands) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing: install the Debian package libgmp-dev";
    }
    // The in-place operators reuse the words of the plain ones, since on an int they must produce
    // the same value.
    const binary_case cases[] = {
        {"add", KT_BINARY_OP_ADD},         {"sub", KT_BINARY_OP_SUBTRACT},      {"mul", KT_BINARY_OP_MULTIPLY},
        {"and", KT_BINARY_OP_AND},         {"or", KT_BINARY_OP_OR},             {"xor", KT_BINARY_OP_XOR},
        {"add", KT_BINARY_OP_INPLACE_ADD}, {"mul", KT_BINARY_OP_INPLACE_MULTIPLY}, {"xor", KT_BINARY_OP_INPLACE_XOR},
    };
    std::vector<kt_obj_t> a, b;
    std::vector<std::string> requests;
    for (const binary_case &c : cases) {
        // The 300 here and the 300 in the division below must stay equal: the case of a request is
        // found again from its position alone.
        for (int i = 0; i < 300; ++i) {
            a.push_back(random_operand());
            b.push_back(random_operand());
            // The request carries the operand's own hex text, so both sides compute from the value
            // the object holds, however it was built.
            requests.push_back(std::string(c.gmp) + " " + hex(a.back()) + " " + hex(b.back()));
        }
    }
    // All requests go out in one batch, and answer i belongs to request i.
    std::vector<std::string> want = ask_gmp(requests);
    // HasFailure() ends the loop after the first wrong result, so one broken operator doesn't
    // print hundreds of messages.
    for (size_t i = 0; i < requests.size() && !HasFailure(); ++i) {
        // Request 650 belongs to case 650 / 300 = 2, the multiplication.
        kt_obj_t r = op(cases[i / 300].op, a[i], b[i]);
        EXPECT_EQ(hex(r), want[i]) << requests[i];
        // Results that fit come back as small ints.
        bool fits = op(KT_BINARY_OP_MORE_EQUAL, r, I(KT_SMALL_INT_MIN)) == kt_const_true &&
                    op(KT_BINARY_OP_LESS_EQUAL, r, I(KT_SMALL_INT_MAX)) == kt_const_true;
        // Comparing with fits checks both directions. A difference such as (2^64 + 3) - (2^64 - 2)
        // = 5 must not stay in the big form, and 2^30 must not be claimed as small.
        EXPECT_EQ(kt_obj_is_small_int(r), fits) << requests[i];
    }
}

TEST_F(Int, FloorDivisionAndModuloMatchGmp) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing";
    }
    std::vector<kt_obj_t> a, b;
    std::vector<std::string> requests;
    // Counts accepted pairs instead of rounds, because pairs with a zero divisor are dropped.
    while (requests.size() < 1500) {
        kt_obj_t x = random_operand(), y = random_operand();
        // The 32-bit and the hex-digit operands can both be zero. Division by zero has its own
        // checks at the end of the test.
        if (kt_obj_int_sign(y) == 0) {
            continue;
        }
        a.push_back(x);
        b.push_back(y);
        requests.push_back("divmod " + hex(x) + " " + hex(y));
    }
    std::vector<std::string> want = ask_gmp(requests);
    for (size_t i = 0; i < requests.size() && !HasFailure(); ++i) {
        kt_obj_t q = op(KT_BINARY_OP_FLOOR_DIVIDE, a[i], b[i]);
        kt_obj_t r = op(KT_BINARY_OP_MODULO, a[i], b[i]);
        // GMP answers with quotient and remainder on one line. The two separate operators are held
        // against it first, then the pair from divmod, so the three have to agree with each other
        // as well.
        EXPECT_EQ(hex(q) + " " + hex(r), want[i]) << requests[i];
        size_t n;
        kt_obj_t *items;
        // The tuple is kept because no local variable holds it: afterwards it is reached through
        // the items pointer alone.
        kt_obj_tuple_get(keep(op(KT_BINARY_OP_DIVMOD, a[i], b[i])), &n, &items);
        // An assertion that leaves the test, since items[1] is read next.
        ASSERT_EQ(n, 2u);
        EXPECT_EQ(hex(items[0]) + " " + hex(items[1]), want[i]) << requests[i];
    }
    for (kt_binary_op_t o : {KT_BINARY_OP_FLOOR_DIVIDE, KT_BINARY_OP_MODULO, KT_BINARY_OP_DIVMOD,
                             KT_BINARY_OP_TRUE_DIVIDE}) {
        // Zero is tried in both forms: here as a small int under a big operand, then as a promoted
        // zero under a small one.
        EXPECT_EQ(raised([&] { op(o, big("0x10000000000"), I(0)); }), "ZeroDivisionError");
        EXPECT_EQ(raised([&] { op(o, I(5), kt_int_promote(0)); }), "ZeroDivisionError");
    }
}

TEST_F(Int, ShiftsPowersAndUnaryOperatorsMatchGmp) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing";
    }
    // Each computation is stored as a lambda and pushed together with its request, so that index i
    // names the same operation in both vectors. The work itself runs after GMP has answered.
    std::vector<std::function<kt_obj_t()>> mine;
    std::vector<std::string> requests;
    for (int i = 0; i < 400; ++i) {
        kt_obj_t x = random_operand();
        // Counts reach 129, past several whole 16-bit digits and past the full length of many
        // operands, where a right shift must settle at 0 or -1.
        int n = (int)(rng() % 130);
        // Exponents 0 to 8 include the power 0, whose result is 1 for any base, and still keep the
        // largest results near 1536 bits.
        int e = (int)(rng() % 9);
        // The capture must be by value: x, n and e are gone by the time the lambda runs. The
        // object behind x survives because random_operand() kept it.
        mine.push_back([=] { return op(KT_BINARY_OP_LSHIFT, x, I(n)); });
        requests.push_back("shl " + hex(x) + " " + std::to_string(n));
        mine.push_back([=] { return op(KT_BINARY_OP_RSHIFT, x, I(n)); });
        requests.push_back("shr " + hex(x) + " " + std::to_string(n));
        mine.push_back([=] { return op(KT_BINARY_OP_POWER, x, I(e)); });
        requests.push_back("pow " + hex(x) + " " + std::to_string(e));
        mine.push_back([=] { return kt_unary_op(KT_UNARY_OP_INVERT, x); });
        requests.push_back("not " + hex(x));
        mine.push_back([=] { return kt_unary_op(KT_UNARY_OP_NEGATIVE, x); });
        requests.push_back("neg " + hex(x));
        mine.push_back([=] { return kt_unary_op(KT_UNARY_OP_ABS, x); });
        requests.push_back("abs " + hex(x));
    }
    std::vector<std::string> want = ask_gmp(requests);
    for (size_t i = 0; i < requests.size() && !HasFailure(); ++i) {
        EXPECT_EQ(hex(mine[i]()), want[i]) << requests[i];
    }
    kt_obj_t x = big("0x123456789abcdef");
    EXPECT_EQ(raised([&] { op(KT_BINARY_OP_LSHIFT, x, I(-1)); }), "ValueError");
    EXPECT_EQ(raised([&] { op(KT_BINARY_OP_RSHIFT, x, I(-1)); }), "ValueError");
    // A count of 2^32 is refused, even though the mathematical result of this right shift would
    // simply be 0.
    EXPECT_EQ(raised([&] { op(KT_BINARY_OP_RSHIFT, x, big("0x100000000")); }), "OverflowError");
    // A negative exponent gives the float power.
    EXPECT_EQ(repr(op(KT_BINARY_OP_POWER, big("0x10000000000"), I(-1))), "9.09495e-13");
}

TEST_F(Int, ComparisonsAgreeWithGmpAcrossForms) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing";
    }
    std::vector<kt_obj_t> a, b;
    std::vector<std::string> requests;
    for (int i = 0; i < 1000; ++i) {
        a.push_back(random_operand());
        // Random pairs are seldom equal, so one pair in seven repeats the first operand by way of
        // its hex text. For a big int this compares two objects built separately with the same
        // value, and it feeds the hash check below.
        b.push_back(i % 7 == 0 ? keep(from_hex(hex(a.back()))) : random_operand());
        requests.push_back("cmp " + hex(a.back()) + " " + hex(b.back()));
    }
    std::vector<std::string> want = ask_gmp(requests);
    for (size_t i = 0; i < requests.size() && !HasFailure(); ++i) {
        int c = std::stoi(want[i]);
        // EXPECT_EQ compares object words, so an operator must return the bool constant itself and
        // not merely something true or false.
        EXPECT_EQ(op(KT_BINARY_OP_LESS, a[i], b[i]), kt_obj_new_bool(c < 0)) << requests[i];
        EXPECT_EQ(op(KT_BINARY_OP_MORE, a[i], b[i]), kt_obj_new_bool(c > 0)) << requests[i];
        EXPECT_EQ(op(KT_BINARY_OP_LESS_EQUAL, a[i], b[i]), kt_obj_new_bool(c <= 0)) << requests[i];
        EXPECT_EQ(op(KT_BINARY_OP_MORE_EQUAL, a[i], b[i]), kt_obj_new_bool(c >= 0)) << requests[i];
        EXPECT_EQ(op(KT_BINARY_OP_EQUAL, a[i], b[i]), kt_obj_new_bool(c == 0)) << requests[i];
        if (c == 0) {
            // Equal ints must hash alike, or a dictionary would miss a key that was computed in
            // another way.
            EXPECT_EQ(kt_obj_hash(a[i]), kt_obj_hash(b[i])) << requests[i];
        }
    }
}

TEST_F(Int, TextInEveryBaseMatchesGmpBothWays) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing";
    }
    std::vector<kt_obj_t> values;
    std::vector<int> bases;
    std::vector<std::string> requests;
    for (int i = 0; i < 700; ++i) {
        values.push_back(random_operand());
        // Walks the bases 2 to 36; 700 rounds give each of them 20 values.
        bases.push_back(2 + i % 35);
        requests.push_back("tostr " + std::to_string(bases.back()) + " " + hex(values.back()));
    }
    std::vector<std::string> want = ask_gmp(requests);
    for (size_t i = 0; i < requests.size() && !HasFailure(); ++i) {
        int base = bases[i];
        // Writing: bases up to 16 through the formatter, base 10 also through repr.
        if (base <= 16) {
            // In base 2 an operand can need 192 digits and a sign, so this buffer too is just a
            // starting point for the formatter.
            char stack_buf[16];
            char *buf = stack_buf;
            size_t size = sizeof(stack_buf), len;
            char *text = kt_obj_int_formatted(&buf, &size, &len, values[i], base, nullptr, 'a', 0);
            EXPECT_EQ(std::string(text, len), want[i]) << requests[i];
        }
        if (base == 10) {
            EXPECT_EQ(repr(values[i]), want[i]);
        }
        // Reading: int(text, base), also with the text's digits in upper case.
        std::string upper = want[i];
        // In bases up to 10 this changes nothing and the second read repeats the first; from base
        // 11 on it checks that 'A' and 'a' are the same digit.
        for (char &c : upper) {
            c = (char)toupper(c);
        }
        // Compared through hex(), because two big ints of equal value may be different objects.
        EXPECT_EQ(hex(call_type(&kt_type_int, {S(want[i]), I(base)})), hex(values[i])) << requests[i];
        EXPECT_EQ(hex(call_type(&kt_type_int, {S(upper), I(base)})), hex(values[i])) << requests[i];
    }
}

TEST_F(Int, BytesConversionsMatchGmp) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing";
    }
    struct item {
        kt_obj_t v;
        int len;
        bool is_signed;
    };
    std::vector<item> items;
    std::vector<std::string> requests;
    for (int i = 0; i < 800; ++i) {
        // Lengths of 0 to 23 bytes against operands of up to 24 give both fitting and overflowing
        // cases. Braces evaluate from left to right, so the three draws have a fixed order.
        item it = {random_operand(), (int)(rng() % 24), rng() % 2 == 0};
        items.push_back(it);
        requests.push_back("tobytes " + hex(it.v) + " " + std::to_string(it.len) + " " + (it.is_signed ? "1" : "0"));
    }
    std::vector<std::string> want = ask_gmp(requests);
    for (size_t i = 0; i < requests.size() && !HasFailure(); ++i) {
        const item &it = items[i];
        kt_obj_t exc;
        kt_obj_t b = call_kw(it.v, "to_bytes", {I(it.len), S("little")}, {{"signed", kt_obj_new_bool(it.is_signed)}},
                             &exc);
        // The oracle's word for a value that doesn't fit, such as a negative value when signed is
        // false, or 256 in one byte.
        if (want[i] == "overflow") {
            ASSERT_NE(exc, KT_OBJ_NULL) << requests[i];
            EXPECT_STREQ(kt_obj_get_type_str(exc), "OverflowError") << requests[i];
            continue;
        }
        ASSERT_EQ(exc, KT_OBJ_NULL) << requests[i];
        size_t len;
        const uint8_t *data = (const uint8_t *)kt_obj_str_get_data(b, &len);
        std::string pairs;
        // Two hex digits and the terminating zero. The "%02x" keeps leading zeros, so the byte 5
        // gives "05".
        char pair[3];
        for (size_t k = 0; k < len; ++k) {
            std::snprintf(pair, sizeof(pair), "%02x", data[k]);
            pairs += pair;
        }
        // The oracle writes "-" for an empty result, as with length 0.
        EXPECT_EQ(pairs.empty() ? "-" : pairs, want[i]) << requests[i];
        // from_bytes is called without the signed keyword and reads a non-negative value: -1
        // written as the signed byte ff would come back as 255.
        if (!it.is_signed) {
            kt_obj_t back = call(KT_OBJ_FROM_PTR(&kt_type_int), "from_bytes", {b, S("little")});
            EXPECT_EQ(hex(back), hex(it.v)) << requests[i];
            // Big-endian output reads back as the same value.
            kt_obj_t be = call(it.v, "to_bytes", {I(it.len), S("big")});
            // No byte order is passed, which also checks that from_bytes takes big-endian by
            // default.
            EXPECT_EQ(hex(call(KT_OBJ_FROM_PTR(&kt_type_int), "from_bytes", {be})), hex(it.v));
        }
    }
}

TEST_F(Int, MachineWordFloatAndBitLengthConversionsMatchGmp) {
    if (!gmp_available()) {
        GTEST_SKIP() << "GMP missing";
    }
    std::vector<kt_obj_t> values;
    std::vector<std::string> requests;
    for (int i = 0; i < 500; ++i) {
        values.push_back(random_operand());
        // Four questions for each value. Their order fixes the offsets 4 * i to 4 * i + 3 used
        // below, so a new question means changing the factor as well.
        for (const char *q : {"checked ", "trunc ", "float ", "bits "}) {
            requests.push_back(q + hex(values.back()));
        }
    }
    std::vector<std::string> want = ask_gmp(requests);
    for (size_t i = 0; i < values.size() && !HasFailure(); ++i) {
        kt_obj_t v = values[i];
        kt_int_t checked = 0;
        // raised() gives an empty string when the conversion succeeds, so got becomes either the
        // number or the oracle's word for a value outside the machine word.
        std::string got = raised([&] { checked = kt_obj_int_get_checked(v); }).empty() ? std::to_string(checked)
                                                                                       : "overflow";
        EXPECT_EQ(got, want[4 * i]) << hex(v);
        // Truncation keeps the low 32 bits: 2^32 + 3 gives 3.
        EXPECT_EQ(std::to_string(kt_obj_int_get_truncated(v)), want[4 * i + 1]) << hex(v);
        float f = kt_obj_int_as_float(v);
        uint32_t bits;
        // Comparing bit patterns demands the exactly rounded float, down to the last place. memcpy
        // is the way to read them without breaking the aliasing rules.
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(std::to_string(bits), want[4 * i + 2]) << hex(v);
        EXPECT_EQ(repr(call(v, "bit_length", {})), want[4 * i + 3]) << hex(v);
        // The hash is the small int of the low 32 bits.
        EXPECT_EQ(kt_obj_hash(v), kt_obj_new_small_int(kt_obj_int_get_truncated(v)));
    }
}

// ---- Cases a reader can check by eye ----

TEST_F(Int, SmallIntBoundaryAndSignRules) {
    // 2^30 is the first value above the small-int range, and 2^30 - 1 must drop back into it.
    kt_obj_t two30 = op(KT_BINARY_OP_POWER, I(2), I(30));
    EXPECT_FALSE(kt_obj_is_small_int(two30));
    EXPECT_TRUE(kt_obj_is_small_int(op(KT_BINARY_OP_SUBTRACT, two30, I(1))));
    kt_obj_t neg = kt_unary_op(KT_UNARY_OP_NEGATIVE, two30);
    EXPECT_TRUE(kt_obj_equal(neg, I(-1073741824)));
    // A value's hash must not depend on how the object came about, here by negation on one side
    // and by I() on the other.
    EXPECT_EQ(kt_obj_hash(neg), kt_obj_hash(I(-1073741824)));
    EXPECT_EQ(kt_obj_hash(kt_int_promote(-5)), I(-5));
    // Division rounds towards minus infinity: -7 // 2 is -4 with remainder 1, as -4 * 2 + 1 = -7.
    // Right shifts round the same way, so -(2^40 + 1) >> 1 is -549755813889, and a shift past all
    // the digits of a negative value ends at -1.
    struct {
        const char *text;
        // Bitwise operators treat negative values as two's complement without end: -1 & 0xffff is
        // 65535, and 2^40 ^ -1 is -2^40 - 1. In the true divisions 3^100 and 3^99 both exceed a
        // single-precision float while their quotient 3.0 does not; 2^300 / 3 is itself too large
        // and becomes inf.
        kt_obj_t got;
    } cases[] = {
        {"-4", op(KT_BINARY_OP_FLOOR_DIVIDE, kt_int_promote(-7), I(2))},
        {"1", op(KT_BINARY_OP_MODULO, kt_int_promote(-7), I(2))},
        {"(-4, 1)", op(KT_BINARY_OP_DIVMOD, kt_int_promote(-7), I(2))},
        {"-549755813888", op(KT_BINARY_OP_RSHIFT, big("-0x10000000000"), I(1))},
        {"-549755813889", op(KT_BINARY_OP_RSHIFT, big("-0x10000000001"), I(1))},
        {"-1", op(KT_BINARY_OP_RSHIFT, big("-0x10000000000"), I(100))},
        {"65535", op(KT_BINARY_OP_AND, kt_int_promote(-1), I(0xffff))},
        {"-1099511627775", op(KT_BINARY_OP_OR, big("-0x10000000000"), I(1))},
        {"-1099511627777", op(KT_BINARY_OP_XOR, big("0x10000000000"), I(-1))},
        {"101", call(op(KT_BINARY_OP_POWER, I(2), I(100)), "bit_length", {})},
        {"31", call(kt_int_promote(-1073741824), "bit_length", {})},
        {"0", call(I(0), "bit_length", {})},
        {"2147483648", op(KT_BINARY_OP_LSHIFT, I(1), I(31))},
        {"6", op(KT_BINARY_OP_ADD, big("0x10000000000"), big("-0x0fffffffffa"))},
        {"2.0", op(KT_BINARY_OP_TRUE_DIVIDE, big("0x20000000000"), big("0x10000000000"))},
        // Beyond the float range the quotient still comes out, not inf / inf.
        {"3.0", op(KT_BINARY_OP_TRUE_DIVIDE, op(KT_BINARY_OP_POWER, I(3), I(100)), op(KT_BINARY_OP_POWER, I(3), I(99)))},
        {"-0.3333333", op(KT_BINARY_OP_TRUE_DIVIDE, op(KT_BINARY_OP_POWER, I(-3), I(99)), op(KT_BINARY_OP_POWER, I(3), I(100)))},
        {"inf", op(KT_BINARY_OP_TRUE_DIVIDE, op(KT_BINARY_OP_POWER, I(2), I(300)), I(3))},
        {"0.0", op(KT_BINARY_OP_TRUE_DIVIDE, I(3), op(KT_BINARY_OP_POWER, I(2), I(300)))},
        {"True", op(KT_BINARY_OP_EQUAL, big("0x10000000000"), F(1099511627776.0f))},
        {"1099511627777", op(KT_BINARY_OP_ADD, big("0x10000000000"), kt_const_true)},
    };
    for (auto &c : cases) {
        EXPECT_EQ(repr(c.got), c.text);
    }
}

TEST_F(Int, SequencesRepeatWhenABigIntIsOnTheLeft) {
    EXPECT_EQ(repr(op(KT_BINARY_OP_MULTIPLY, I(3), S("ab"))), "'ababab'");
    // A count in the big form must work like the small 3 above.
    EXPECT_EQ(repr(op(KT_BINARY_OP_MULTIPLY, kt_int_promote(2), B("x"))), "b'xx'");
    EXPECT_EQ(repr(op(KT_BINARY_OP_MULTIPLY, kt_int_promote(2), tuple({I(1)}))), "(1, 1)");
    // Repetition is the exception for int and sequence; adding the two stays a TypeError.
    EXPECT_EQ(raised([&] { op(KT_BINARY_OP_ADD, kt_int_promote(2), S("x")); }), "TypeError");
}

TEST_F(Int, ConstructorParsesAndConvertsAsSpecified) {
    struct {
        // The arguments live in a vector, hence the kept() around each list. Base 0 takes the base
        // from the prefix: "0x1F" is 31, "012" is refused for its leading zero, and "00" is
        // accepted because it is zero.
        std::vector<kt_obj_t> args;
        const char *want;
    } cases[] = {
        {kept({}), "0"},
        {kept({S("0x1F"), I(0)}), "31"},
        {kept({S("0b101"), I(0)}), "5"},
        {kept({S("012"), I(0)}), "!ValueError"},
        {kept({S("00"), I(0)}), "0"},
        {kept({S(" 42 ")}), "42"},
        {kept({S("1_000")}), "1000"},
        {kept({S("z"), I(36)}), "35"},
        {kept({S("8"), I(8)}), "!ValueError"},
        {kept({S("1"), I(37)}), "!ValueError"},
        {kept({S("")}), "!ValueError"},
        {kept({S("-")}), "!ValueError"},
        {kept({S("1_000_000_000_000_000_000_000_000")}), "1000000000000000000000000"},
        {kept({S("-0x_ffff_ffff_ffff")}), "!ValueError"},
        {kept({B("77")}), "77"},
        {kept({F(2.9f)}), "2"},
        {kept({F(-2.9f)}), "-2"},
        {kept({F(1e10f)}), "10000001024"}, // exact: the object word keeps 21 mantissa bits
        {kept({F(-1073741824.0f)}), "-1073741824"},
        {kept({F(INFINITY)}), "!OverflowError"},
        {kept({F(NAN)}), "!ValueError"},
        {kept({kt_const_true}), "1"},
        {kept({big("0x10000000000")}), "1099511627776"},
        {kept({kt_const_none}), "!TypeError"},
        {kept({I(5), I(10)}), "!TypeError"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(outcome([&] {
                      return kt_call_function_n_kw(KT_OBJ_FROM_PTR(&kt_type_int), c.args.size(), 0, c.args.data());
                  }),
                  c.want)
            << (c.args.empty() ? std::string("int()") : repr(c.args[0]));
    }
}

TEST_F(Int, BytesMethodsCheckTheirArguments) {
    kt_obj_t cls = KT_OBJ_FROM_PTR(&kt_type_int);
    EXPECT_EQ(repr(call(I(255), "to_bytes", {I(1), S("little")})), "b'\\xff'");
    EXPECT_EQ(repr(call(I(1), "to_bytes", {})), "b'\\x01'");
    EXPECT_EQ(repr(call(I(258), "to_bytes", {I(2), S("neither")})), "b'\\x01\\x02'"); // big unless "little"
    // Without a place for the exception, call() lets it travel on to the catch point that
    // outcome() has set.
    EXPECT_EQ(outcome([&] { return call(I(256), "to_bytes", {I(1), S("little")}, nullptr); }), "!OverflowError");
    kt_obj_t exc;
    call(I(-1), "to_bytes", {I(1), S("little")}, &exc);
    EXPECT_STREQ(kt_obj_get_type_str(exc), "OverflowError");
    // A negative length is a bad argument and must not be reported as an overflow.
    call(I(1), "to_bytes", {I(-1)}, &exc);
    EXPECT_STREQ(kt_obj_get_type_str(exc), "ValueError");
    EXPECT_EQ(repr(call_kw(I(-2), "to_bytes", {I(2)}, {{"signed", kt_const_true}})), "b'\\xff\\xfe'");
    // The explicit length 2 is needed because a plain literal would end at its zero byte.
    // Little-endian 01 00 is 1 + 0 * 256, and big-endian, on the next line, 1 * 256 + 0.
    EXPECT_EQ(repr(call(cls, "from_bytes", {B(std::string("\x01\x00", 2)), S("little")})), "1");
    EXPECT_EQ(repr(call(cls, "from_bytes", {B(std::string("\x01\x00", 2)), S("big")})), "256");
    EXPECT_EQ(repr(call(I(7), "from_bytes", {B("\x01")})), "1"); // also through an instance
    // from_bytes refuses an unknown byte order, whereas to_bytes above takes "neither" as
    // big-endian.
    call(cls, "from_bytes", {B("\x01"), S("middle")}, &exc);
    EXPECT_STREQ(kt_obj_get_type_str(exc), "ValueError");
    EXPECT_EQ(repr(call_kw(cls, "from_bytes", {B("\x01")}, {{"signed", kt_const_true}})), "1");
    // Big-endian ff fe is 65534; with the sign bit set, 65536 is subtracted, which leaves -2. It
    // mirrors the signed to_bytes call above.
    EXPECT_EQ(repr(call_kw(cls, "from_bytes", {B("\xff\xfe")}, {{"signed", kt_const_true}})), "-2");
}

} // namespace
