// Floats at the object layer: text round trips over random words, parsing against the C
// library, the arithmetic's sign rules, hashing consistent with int, and conversions to int
// that never overflow.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "py/gc.h"
#include "py/objfloat.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/parsenum.h"
#include "tests/numstr/numstr_support.h"

namespace {

using Float = NumStr;

constexpr int ROUND_TRIP_WORDS = 1000000;

kt_obj_t parse(const std::string &text) { return call_type(&kt_type_float, {S(text)}); }

// Copies the bit pattern instead of converting the number, so a random word can come out as a NaN,
// an infinity, a subnormal or a negative zero as well as an ordinary value; 0x3f800000 gives 1.0.
float from_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(Float, ReprReadsBackAsTheSameValueForRandomWords) {
    std::mt19937 rng(1);
    int failures = 0;
    std::string first_failure;
    for (int i = 0; i < ROUND_TRIP_WORDS; ++i) {
        kt_obj_t x = F(from_bits((uint32_t)rng()));
        std::string text = repr(x);
        kt_obj_t back = kt_parse_num_decimal(text.data(), text.size(), false, false, nullptr);
        // Object words are compared, not floats. A float comparison would report a mismatch for
        // NaN, which is unequal to itself, and would let -0.0 pass for 0.0.
        if (back != x) {
            if (failures++ == 0) {
                first_failure = text;
            }
        }
        // True at i = 0, 65536, 131072 and so on, sixteen times in the run. The comparison is
        // already done by then, so x and back are not needed after the collection.
        if ((i & 0xffff) == 0) {
            gc_collect(); // the texts are garbage
        }
    }
    EXPECT_EQ(failures, 0) << "first: " << first_failure;
}

TEST_F(Float, ParsingIsWithinOneStepOfTheCLibrary) {
    std::mt19937 rng(2);
    int failures = 0;
    std::string first_failure;
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        for (int n = 1 + (int)(rng() % 12); n > 0; --n) {
            text += (char)('0' + rng() % 10);
        }
        if (rng() % 2) {
            // The insert position is below the text's length, so the point may lead but not trail:
            // 123 becomes .123, 1.23 or 12.3.
            text.insert(rng() % text.size(), ".");
        }
        // Exponents run from -50 to 39. With up to twelve digits in front, the values reach past
        // both ends of the float range, so overflow to infinity and underflow to zero are compared
        // too.
        text += "e" + std::to_string((int)(rng() % 90) - 50);
        kt_obj_t mine = parse(text);
        // The C library's value as an object word: both then carry 30 bits, a step of 4.
        kt_obj_t theirs = F(std::strtof(text.c_str(), nullptr));
        // No text carries a sign, so both words stand for non-negative floats, whose bit patterns
        // rise with the value. Subtracting the smaller from the larger keeps the unsigned
        // difference from wrapping.
        uint32_t diff = mine > theirs ? mine - theirs : theirs - mine;
        if (diff > 4 && failures++ == 0) {
            first_failure = text;
        }
    }
    EXPECT_EQ(failures, 0) << "first: " << first_failure;
}

TEST_F(Float, TextEdgeCases) {
    struct {
        const char *text;
        // The repr of the result, or the exception's class name after an exclamation mark when the
        // call raises. -0 must keep its sign, and repr turns to exponent form between 1e15 and
        // 1e16.
        const char *want;
    } cases[] = {
        {"1e129", "inf"},       {"-1e129", "-inf"},   {"1e-128", "0.0"},   {"1e-40", "1e-40"},
        {".", "!ValueError"},   {"e5", "!ValueError"}, {"-", "!ValueError"}, {"1e", "!ValueError"},
        {"", "!ValueError"},    {"1e5x", "!ValueError"}, {" -Infinity ", "-inf"}, {"1_0.5", "10.5"},
        {"nan", "nan"},         {"-0", "-0.0"},       {"1", "1.0"},        {"0.1", "0.1"},
        {"1e16", "1e+16"},      {"1e15", "1000000000000000.0"}, {"3.4e38", "3.4e+38"}, {"1e39", "inf"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(outcome([&] { return parse(c.text); }), c.want) << c.text;
    }
    // float("1e-128") may also give the nearest subnormal; it is never NaN.
    EXPECT_FALSE(std::isnan(kt_obj_float_get(parse("1e-128"))));
    EXPECT_EQ(repr(call_type(&kt_type_float, {})), "0.0");
    EXPECT_EQ(repr(call_type(&kt_type_float, {I(3)})), "3.0");
    EXPECT_EQ(repr(call_type(&kt_type_float, {B("2.5")})), "2.5");
    EXPECT_EQ(outcome([&] { return call_type(&kt_type_float, {kt_const_none}, nullptr); }), "!TypeError");
}

// The quotient is rounded down and the remainder takes the divisor's sign. For -7 and 2, -3.5 goes
// down to -4 and the remainder is -7 - (-4 * 2) = 1; a zero remainder follows the divisor too, so
// 4 modulo -2 gives -0.0.
TEST_F(Float, ArithmeticFollowsTheFloorRules) {
    struct {
        kt_binary_op_t op;
        float a, b;
        const char *want;
    } cases[] = {
        {KT_BINARY_OP_MODULO, -7.0f, 2.0f, "1.0"},      {KT_BINARY_OP_MODULO, 7.0f, -2.0f, "-1.0"},
        {KT_BINARY_OP_MODULO, -4.0f, 2.0f, "0.0"},      {KT_BINARY_OP_MODULO, 4.0f, -2.0f, "-0.0"},
        {KT_BINARY_OP_FLOOR_DIVIDE, -7.0f, 2.0f, "-4.0"}, {KT_BINARY_OP_FLOOR_DIVIDE, 7.5f, 2.0f, "3.0"},
        {KT_BINARY_OP_FLOOR_DIVIDE, -0.5f, 2.0f, "-1.0"}, {KT_BINARY_OP_FLOOR_DIVIDE, 0.5f, -2.0f, "-1.0"},
        {KT_BINARY_OP_FLOOR_DIVIDE, 0.0f, -2.0f, "-0.0"}, {KT_BINARY_OP_DIVMOD, -7.0f, 2.0f, "(-4.0, 1.0)"},
        {KT_BINARY_OP_TRUE_DIVIDE, 1.0f, 4.0f, "0.25"},  {KT_BINARY_OP_POWER, 2.0f, 10.0f, "1024.0"},
        {KT_BINARY_OP_POWER, 0.0f, -1.0f, "!ZeroDivisionError"},
        {KT_BINARY_OP_POWER, 0.0f, -INFINITY, "inf"},
        {KT_BINARY_OP_POWER, -8.0f, 2.0f, "64.0"},
        {KT_BINARY_OP_TRUE_DIVIDE, 1.0f, 0.0f, "!ZeroDivisionError"},
        {KT_BINARY_OP_MODULO, 1.0f, 0.0f, "!ZeroDivisionError"},
        {KT_BINARY_OP_FLOOR_DIVIDE, 1.0f, 0.0f, "!ZeroDivisionError"},
        {KT_BINARY_OP_DIVMOD, 1.0f, 0.0f, "!ZeroDivisionError"},
        {KT_BINARY_OP_LESS, 1.0f, 2.0f, "True"},         {KT_BINARY_OP_MORE_EQUAL, NAN, NAN, "False"},
        {KT_BINARY_OP_INPLACE_SUBTRACT, 1.0f, 0.25f, "0.75"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(outcome([&] { return kt_binary_op(c.op, F(c.a), F(c.b)); }), c.want) << c.a << " op " << c.op << " " << c.b;
    }
    // Ints and booleans on either side convert; other classes decline.
    EXPECT_EQ(repr(kt_binary_op(KT_BINARY_OP_ADD, F(0.5f), kt_const_true)), "1.5");
    EXPECT_EQ(repr(kt_binary_op(KT_BINARY_OP_ADD, I(2), F(0.5f))), "2.5");
    EXPECT_EQ(repr(kt_binary_op(KT_BINARY_OP_MULTIPLY, F(0.5f), big("0x10000000000"))), "549756000000.0");
    EXPECT_EQ(raised([&] { kt_binary_op(KT_BINARY_OP_ADD, F(0.5f), S("x")); }), "TypeError");
}

TEST_F(Float, EqualNumbersHashEqually) {
    for (int k = 0; k <= 100; ++k) {
        for (int sign : {1, -1}) {
            kt_obj_t i = kt_binary_op(KT_BINARY_OP_MULTIPLY, I(sign), kt_binary_op(KT_BINARY_OP_POWER, I(2), I(k)));
            kt_obj_t f = F(std::ldexp((float)sign, k));
            // Equal hashes are owed only to equal values, so the test stops here if the two
            // numbers disagree, before the hash check could mislead.
            ASSERT_TRUE(kt_obj_equal(i, f)) << k;
            EXPECT_EQ(kt_obj_hash(i), kt_obj_hash(f)) << sign << " * 2**" << k;
        }
    }
    EXPECT_EQ(kt_obj_hash(F(3.0f)), kt_obj_hash(I(3)));
    EXPECT_EQ(kt_obj_hash(F(-1073741824.0f)), kt_obj_hash(I(-1073741824)));
    for (float f : {3e9f, -3e9f, 1e18f, 1e38f}) {
        kt_obj_t x = F(f);
        // The int is made from the value read back out of x, not from f, because the object word
        // has fewer mantissa bits than a C float and may hold a neighbour of f.
        EXPECT_EQ(kt_obj_hash(x), kt_obj_hash(kt_obj_new_int_from_float(kt_obj_float_get(x)))) << f;
    }
    // Values no int equals still hash without overflowing.
    for (float f : {INFINITY, -INFINITY, NAN, 2.5f, -0.5f}) {
        kt_obj_hash(F(f));
    }
}

// The function takes a plain float, so all 24 mantissa bits count: 2147483520 is the largest float
// below 2**31 and converts exactly, while the next one, 2**31 itself, is clamped to INT32_MAX.
// -2**31 still fits.
TEST_F(Float, ConversionToAMachineIntegerSaturates) {
    struct {
        float f;
        kt_int_t want;
    } cases[] = {
        {0.0f, 0},          {2.9f, 2},          {-2.9f, -2},
        {2147483520.0f, 2147483520},             {2147483648.0f, INT32_MAX}, {-2147483648.0f, INT32_MIN},
        {-3e9f, INT32_MIN}, {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN}, {NAN, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(kt_float_to_int_saturated(c.f), c.want) << c.f;
    }
}

TEST_F(Float, PrintingAndPercentFormatting) {
    struct {
        const char *format;
        float value;
        const char *want;
    } cases[] = {
        {"%f", 1.2345678f, "1.234568"},   {"%.3e", 12345.0f, "1.234e+04"}, {"%g", 0.0001f, "0.0001"},
        {"%g", 0.00001f, "1e-05"},        {"%g", 123456789.0f, "1.23457e+08"}, {"%08.2f", -3.5f, "-0003.50"},
        {"%+.1f", 2.375f, "+2.4"},         {"%E", 1.5f, "1.500000E+00"},    {"%G", INFINITY, "INF"},
        {"%-6.1f|", 1.5f, "1.5   |"},     {"%.0f", 2.5f, "2"}, {"%.0f", 3.5f, "4"}, // exact halves to even
        // Past the nine computed digits come exactly the zeros the precision asks for.
        {"%f", 1024.0f, "1024.000000"},    {"%.2f", 12345.5f, "12345.50"}, {"%f", 1e20f, "100000000000000000000.000000"},
    };
    for (auto &c : cases) {
        // str leaves out the quotes that repr would add. In the %.3e case 12345 is an exact tie
        // between 1.234 and 1.235 and goes to the even digit.
        EXPECT_EQ(str(kt_binary_op(KT_BINARY_OP_MODULO, S(c.format), F(c.value))), c.want) << c.format;
    }
    EXPECT_EQ(repr(F(-0.0f)), "-0.0");
    EXPECT_EQ(repr(F(INFINITY)), "inf");
    EXPECT_EQ(repr(F(NAN)), "nan");
    EXPECT_EQ(repr(F(1e-40f)), "1e-40");
}

} // namespace
