// Float text in both directions: shortest round trips of random object-word floats, parsing
// against glibc's strtof, and formatting with precisions against glibc's snprintf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "py/formatfloat.h"
#include "py/parsefloat.h"
#include "py/parsenumbase.h"

namespace {

uint32_t bits_of(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

float float_of(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

// The object word of a float: the two lowest mantissa bits give way to the tag, every NaN is
// one word, and decoding refills the lost bits from the two above them.
uint32_t encode_word(float f) {
    if (std::isnan(f)) return 0x00400002;
    return ((bits_of(f) & ~3u) | 2) + 0x80800000u;
}

float decode_word(uint32_t w) {
    uint32_t u = w - 0x80800000u;
    return float_of((u & ~3u) | ((u >> 2) & 3));
}

std::string format(char fmt, int prec, float f, char sign = 0, size_t size = 33) {
    std::unique_ptr<char[]> buf(new char[size]);  // exact size, so ASan sees any overflow
    size_t n = kt_format_float(buf.get(), size, fmt, prec, f, sign);
    EXPECT_LT(n, size);
    EXPECT_EQ(strlen(buf.get()), n);
    return buf.get();
}

// Reads what the float printer writes: a sign, "inf", "nan" or a number.
bool read_float(const std::string &text, float *out) {
    const char *s = text.c_str();
    bool neg = *s == '-';
    if (neg || *s == '+' || *s == ' ') s++;
    float v;
    if (!strcmp(s, "inf")) {
        v = INFINITY;
    } else if (!strcmp(s, "nan")) {
        v = NAN;
    } else {
        const char *end = kt_parse_float_internal(s, strlen(s), &v);
        if (end != s + strlen(s)) return false;
    }
    *out = neg ? -v : v;
    return true;
}

std::mt19937 rng(1234567);

// ---- Shortest round trip ----

// Every float an object word can hold prints as a text that reads back into the same word.
TEST(FloatText, ShortestTextReadsBackIntoTheSameObjectWord) {
    const int cases = 1000000;
    int failures = 0;
    for (int i = 0; i < cases && failures < 10; i++) {
        uint32_t word = encode_word(float_of(rng()));
        float f = decode_word(word);
        std::string text = format('g', 99, f);
        float back;
        bool ok = read_float(text, &back) && encode_word(back) == word;
        if (!ok) {
            failures++;
            ADD_FAILURE() << "word 0x" << std::hex << word << " value " << f << " printed as " << text;
        }
    }
}

// The printer's texts for the values the language reference shows.
TEST(FloatText, ReprOfWellKnownValues) {
    struct {
        float f;
        const char *text;
    } cases[] = {
        {1.0f, "1"},        {0.1f, "0.1"},       {-0.0f, "-0"},       {1e16f, "1e+16"},
        {1e15f, "1000000000000000"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "nan"},
        {0.5f, "0.5"},      {100.0f, "100"},     {1e-5f, "1e-05"},    {0.0001f, "0.0001"},
        {3.4028235e38f, "3.402823e+38"}, {1e-40f, "1e-40"}, {1.4e-45f, "0"},  // too small for an object word
        {123456.0f, "123456"}, {1.5e-7f, "1.5e-07"},
    };
    for (const auto &c : cases) {
        float f = decode_word(encode_word(c.f));
        EXPECT_EQ(format('g', 99, f), c.text) << c.f;
    }
}

// ---- Formatting with a precision ----

TEST(FloatText, FormatsOfTheLanguageReference) {
    struct {
        char fmt;
        int prec;
        float f;
        char sign;
        const char *text;
    } cases[] = {
        {'f', -1, 1.2345678f, 0, "1.234568"},  {'e', 3, 12345.0f, 0, "1.234e+04"}, // ties to even
        {'e', 3, 12355.0f, 0, "1.236e+04"},   {'f', 0, 0.5f, 0, "0"}, {'f', 1, 1234.25f, 0, "1234.2"},
        {'f', 2, 0.125f, 0, "0.12"},          {'f', 2, 0.375f, 0, "0.38"},
        {'g', -1, 0.0001f, 0, "0.0001"},       {'g', -1, 0.00001f, 0, "1e-05"},
        {'g', -1, 123456789.0f, 0, "1.23457e+08"}, {'E', 2, 1500.0f, 0, "1.50E+03"},
        {'F', 2, INFINITY, 0, "INF"},          {'G', -1, NAN, 0, "NAN"},
        {'f', 2, 3.0f, '+', "+3.00"},          {'f', 2, 3.0f, ' ', " 3.00"},
        {'f', 2, -3.0f, '+', "-3.00"},         {'e', -1, 0.0f, 0, "0.000000e+00"},
        {'f', 0, 2.0f, 0, "2"},                {'f', 3, 0.0009f, 0, "0.001"},
        {'f', 1, 9.96f, 0, "10.0"},            {'g', 3, 1e-4f, 0, "0.0001"},
        {'f', 6, 1e30f, 0, "1e+30"},  // too wide for the buffer: general notation
    };
    for (const auto &c : cases) {
        EXPECT_EQ(format(c.fmt, c.prec, c.f, c.sign), c.text) << c.fmt << " " << c.prec << " " << c.f;
    }
}

// The exact decimal expansion lies exactly halfway between two candidates at this precision.
bool is_tie(char fmt, int prec, float f) {
    char exact[128];
    snprintf(exact, sizeof exact, (std::string("%.*") + fmt).c_str(), prec + 40, double(f));
    // The digits after the cut: "5" then only zeros.
    char *mantissa_end = strpbrk(exact, "eE");
    std::string digits(exact, mantissa_end ? size_t(mantissa_end - exact) : strlen(exact));
    size_t point = digits.find('.');
    std::string after = digits.substr(point + 1 + size_t(prec));
    return after[0] == '5' && after.find_first_not_of('0', 1) == std::string::npos;
}

// Where at most 6 significant digits are asked for, the text is the value correctly rounded,
// as C writes it, exact ties included.
TEST(FloatText, PrecisionsAgreeWithCWithinSixDigits) {
    int compared = 0, ties = 0;
    for (int i = 0; i < 200000; i++) {
        float f = float_of(rng() & 0x7FFFFFFF);
        if (!std::isfinite(f)) continue;
        if (rng() % 2) f = ldexpf(f, -int(rng() % 20));
        if (i % 4 == 1) f = float(rng() % 100000) / float(1u << (rng() % 10)); // exact halves are common
        char fmt = "efg"[i % 3];
        int prec = int(rng() % 6);
        if (fmt == 'f') {
            int e = f == 0 ? 0 : int(std::floor(std::log10(double(f))));
            if (e < -prec - 1 || e + 1 + prec > 6 || e > 6) continue;  // more than 6 digits
        }
        if (fmt == 'g' && prec == 0) prec = 1;
        int cprec = fmt == 'g' ? prec - 1 : prec;
        ties += is_tie(fmt == 'g' ? 'e' : fmt, cprec, f);
        char want[64];
        snprintf(want, sizeof want, (std::string("%.*") + fmt).c_str(), prec, double(f));
        ASSERT_EQ(format(fmt, prec, f), want) << fmt << " prec " << prec << " value " << std::hexfloat << f;
        compared++;
    }
    EXPECT_GT(compared, 100000);
    EXPECT_GT(ties, 1000);
}

TEST(FloatText, SmallBuffersAreNeverOverrun) {
    const float values[] = {0.0f, -1.5f, 123456.0f, 1e-40f, -3.4e38f, 0.000123f, INFINITY, NAN};
    for (size_t size = 1; size < 16; size++) {
        for (float f : values) {
            for (char fmt : {'e', 'f', 'g', 'G'}) {
                for (int prec : {-1, 0, 3, 20, 99}) format(fmt, prec, f, '+', size);
            }
        }
    }
}

// ---- Parsing ----

int ulps_apart(float a, float b) {
    if (a == b) return 0;
    int32_t ia = int32_t(bits_of(a)), ib = int32_t(bits_of(b));
    if (ia < 0) ia = int32_t(0x80000000u) - ia;
    if (ib < 0) ib = int32_t(0x80000000u) - ib;
    return std::abs(ia - ib);
}

// Random decimal texts of 1 to 14 digits with a point anywhere and exponents across the whole
// float range and beyond; overflow to infinity and underflow to zero included.
TEST(FloatText, ParsingIsWithinOneUlpOfStrtof) {
    int worst = 0;
    for (int i = 0; i < 300000; i++) {
        std::string text;
        int digits = 1 + int(rng() % 14), point = int(rng() % (digits + 1));
        for (int k = 0; k < digits; k++) {
            if (k == point) text += '.';
            text += char('0' + rng() % 10);
        }
        if (rng() % 3) text += "e" + std::to_string(int(rng() % 100) - 55);
        float ours;
        const char *end = kt_parse_float_internal(text.data(), text.size(), &ours);
        ASSERT_EQ(end, text.data() + text.size()) << text;
        float want = strtof(text.c_str(), nullptr);
        int d = ulps_apart(ours, want);
        worst = std::max(worst, d);
        ASSERT_LE(d, 1) << text << " gives " << std::hexfloat << ours << ", strtof " << want;
    }
    RecordProperty("worst_ulps", worst);
}

TEST(FloatText, ParsingEdgeCases) {
    struct {
        const char *text;
        size_t used;  // 0: no number
        float value;
    } cases[] = {
        {"1e129", 5, INFINITY},  {"1e-128", 6, 0.0f},    {"1e-40", 5, 1e-40f},
        {"1_0.5", 5, 10.5f},     {"1e5x", 3, 1e5f},      {"2.5.1", 3, 2.5f},
        {"0.000", 5, 0.0f},      {"00012", 5, 12.0f},    {"1.", 2, 1.0f},
        {".5", 2, 0.5f},         {"1E+2", 4, 100.0f},    {"4294967295999", 13, 4294967295999.0f},
        {"123456789012345678901234567890", 30, 1.2345679e29f},
        {"0.0000000000000000000000000000000000000000000014", 48, 1.4e-45f},
        {".", 0, 0},             {"e5", 0, 0},           {"", 0, 0},
        {"1e", 0, 0},            {"1e+", 0, 0},          {"_", 0, 0},
        {".e1", 0, 0},
    };
    for (const auto &c : cases) {
        float v = -1;
        const char *end = kt_parse_float_internal(c.text, strlen(c.text), &v);
        if (c.used == 0) {
            EXPECT_EQ(end, nullptr) << '"' << c.text << '"';
            continue;
        }
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.used) << c.text;
        EXPECT_LE(ulps_apart(v, c.value), 1) << c.text << " gives " << v;
    }
}

TEST(FloatText, DecimalExponentScalesAcrossTheWholeRange) {
    EXPECT_EQ(kt_decimal_exp(0, 3.0f), 3.0f);
    EXPECT_EQ(kt_decimal_exp(100, 0.0f), 0.0f);
    EXPECT_EQ(kt_decimal_exp(-3, 1500.0f), 1.5f);  // small negative exponents are exact
    EXPECT_EQ(kt_decimal_exp(129, 1.0f), INFINITY);
    EXPECT_EQ(kt_decimal_exp(-128, 1.0f), 0.0f);
    EXPECT_LE(ulps_apart(kt_decimal_exp(45, 1e-45f), 1.4012984f), 1);  // a subnormal scaled up
    EXPECT_EQ(kt_decimal_exp(-20, INFINITY), INFINITY);
}

// ---- Integer prefixes ----

TEST(IntegerPrefix, SelectsTheBaseAndTheCharactersToSkip) {
    struct {
        const char *text;
        int base_in;
        size_t skip;
        int base_out;
    } cases[] = {
        {"0x1F", 0, 2, 16}, {"0X1F", 16, 2, 16}, {"0o17", 0, 2, 8}, {"0B101", 0, 2, 2},
        {"0b101", 2, 2, 2}, {"0x1F", 8, 0, 8},   {"0b1", 16, 0, 16}, {"012", 0, 0, 1},
        {"00", 0, 0, 1},    {"0", 0, 0, 10},     {"42", 0, 0, 10},  {"42", 7, 0, 7},
        {"", 0, 0, 10},     {"0_0", 0, 0, 1},
    };
    for (const auto &c : cases) {
        int base = c.base_in;
        EXPECT_EQ(kt_parse_num_base(c.text, strlen(c.text), &base), c.skip) << c.text;
        EXPECT_EQ(base, c.base_out) << c.text;
    }
}

}  // namespace
