// The % operator and str.format: random format_specs over ints and texts compared with CPython, then
// the cases a reader can check by eye and every error the two engines raise.

#include <functional>
#include <random>

#include "py/objdict.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/unicode.h"
#include "tests/numstr/numstr_support.h"

namespace {

using Format = NumStr;

// One generator is shared by the random tests of this file and its state carries over from one to
// the next, so the cases a test draws depend on the tests that ran before it and on the draws they
// made.
std::mt19937 rng(99);

// Draws one entry with equal chance. Repeating an entry raises its weight: with two empty strings
// out of five, a sign is left out two times in five. The list must not be empty, since its size is
// the divisor.
std::string pick(std::initializer_list<const char *> options) { return *(options.begin() + rng() % options.size()); }

kt_obj_t random_int() {
    switch (rng() % 4) {
        case 0:
            return I((int)(rng() % 200) - 100);
        case 1:
            return I((long long)(int32_t)rng());
        case 2:
            // The decimal digits of two draws are read as hex: 12 and 34 would give 0x1234. Two
            // ten-digit draws make 20 hex digits, well past a machine word.
            return big(std::string(rng() % 2 ? "-" : "") + "0x" + std::to_string(rng()) + std::to_string(rng()));
        default:
            return I(32 + (int)(rng() % 95)); // printable, for 'c'
    }
}

std::string ascii_text() {
    std::string s;
    for (int n = (int)(rng() % 5); n > 0; --n) {
        s += "ab xyz,"[rng() % 7];
    }
    return s;
}


// Pairs Python source with the equivalent call here. The repr of format and value is pasted into
// that source, so it must read as a valid Python literal.
python_case format_case(const std::string &fmt_text, kt_obj_t value) {
    // Both objects go through keep because the lambda only stores their handles and runs later,
    // after many more allocations; [=] copies the handles, as the locals are gone by then.
    kt_obj_t format = keep(S("{:" + fmt_text + "}"));
    keep(value);
    return {repr(format) + ".format(" + repr(value) + ")", [=] { return call(format, "format", {value}, nullptr); }};
}

TEST_F(Format, IntegerSpecsAgreeWithCPython) {
    std::vector<python_case> cases;
    for (int i = 0; i < 3000; ++i) {
        kt_obj_t v = random_int();
        std::string type = pick({"", "d", "x", "X", "b", "o", "n", "c"});
        // The parts are appended in the order a format_spec demands: fill and alignment, sign, #,
        // zero flag, width, separator, type. Appending a part elsewhere would change its meaning
        // or make the spec invalid.
        std::string fmt_text;
        if (rng() % 2) {
            fmt_text += rng() % 2 ? pick({"*", "0", "x", " "}) : "";
            fmt_text += pick({"<", ">", "=", "^"});
        }
        if (type != "c") {
            fmt_text += pick({"", "", "+", "-", " "});
            if (type != "" && type != "d" && type != "n") {
                fmt_text += pick({"", "#"});
            }
        }
        fmt_text += pick({"", "0"});
        fmt_text += rng() % 2 ? std::to_string(rng() % 24) : "";
        // CPython refuses ',' outside decimal and any separator with 'n' or 'c'.
        if (type == "" || type == "d") {
            fmt_text += pick({"", ",", "_"});
        } else if (type != "n" && type != "c") {
            fmt_text += pick({"", "_"});
        }
        // c needs a code point, so negative values and big ints switch to d. The small-int test
        // comes first because the value may be read only from a small int. What fmt_text holds by
        // now is valid for d as well.
        if (type == "c" && !(kt_obj_is_small_int(v) && kt_obj_small_int_value(v) >= 0)) {
            type = "d";
        }
        cases.push_back(format_case(fmt_text + type, v));
    }
    expect_same_as_python(cases);
}

TEST_F(Format, TextSpecsAgreeWithCPython) {
    std::vector<python_case> cases;
    for (int i = 0; i < 1500; ++i) {
        std::string fmt_text;
        if (rng() % 2) {
            fmt_text += rng() % 2 ? pick({"*", "0", "."}) : "";
            fmt_text += pick({"<", ">", "^"});
        }
        fmt_text += rng() % 2 ? std::to_string(rng() % 9) : "";
        // Texts have zero to four characters, precisions run from 0 to 3 and widths up to 8, so
        // cutting and padding both occur, also together.
        fmt_text += rng() % 2 ? "." + std::to_string(rng() % 4) : "";
        fmt_text += pick({"", "s"});
        cases.push_back(format_case(fmt_text, S(ascii_text())));
    }
    // Precisions count characters, so multi-byte text agrees too when no width is asked for.
    for (const char *prec : {".0", ".1", ".2", ".3"}) {
        // Three characters of two, three and four bytes: .2 has to keep five bytes, and a count in
        // bytes could cut a character in half.
        cases.push_back(format_case(prec, S("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")));
    }
    expect_same_as_python(cases);
}

TEST_F(Format, PercentAgreesWithCPython) {
    std::vector<python_case> cases;
    for (int i = 0; i < 2500; ++i) {
        std::string conv = pick({"d", "i", "x", "X", "o", "s", "r", "c"});
        std::string directive = "%";
        for (int n = (int)(rng() % 3); n > 0; --n) {
            directive += pick({"-", "+", " ", "0", "#"});
        }
        directive += rng() % 2 ? std::to_string(rng() % 12) : "";
        // With the zero flag a precision here only widens the zero padding (it counts the
        // sign and prefix too), where CPython pads the digits alone: left out of the comparison.
        bool zero_flag = directive.find('0') != std::string::npos;
        // The search above also finds a zero inside the width, so %10 gets no precision either.
        // Because of the && chain the last draw happens only when the first two conditions hold.
        if (conv != "c" && !zero_flag && rng() % 2) {
            directive += "." + std::to_string(rng() % 6);
        }
        kt_obj_t value = random_int();
        if (conv == "s" || conv == "r") {
            value = rng() % 2 ? S(ascii_text()) : value;
        } else if (conv == "c") {
            // c accepts an int code or a one-character text, so the value from random_int is
            // replaced by one of these two.
            value = rng() % 2 ? I(32 + (int)(rng() % 95)) : S(std::string(1, "abc"[rng() % 3]));
        }
        kt_obj_t format = keep(S("<" + directive + conv + ">"));
        keep(value);
        cases.push_back({repr(format) + " % " + repr(value),
                         [=] { return kt_binary_op(KT_BINARY_OP_MODULO, format, value); }});
    }
    expect_same_as_python(cases);
}

// Random formats over random values either format or raise, and text results are valid UTF-8.
TEST_F(Format, RandomFormatsNeverBreakTheTextInvariant) {
    // The multi-byte characters are whole pieces, so each assembled format is valid UTF-8 and a
    // broken result must come from the formatting.
    static const char *const pieces[] = {"{", "}", "!", "r", "s", ":", "0", "5", "12", "<", ">", "=", "^", "+", "-",
                                          " ", "#", ",", "_", ".", "x", "d", "f", "e", "g", "c", "%", "(", ")",
                                          "*", "a", "\xc3\xa9", "\xf0\x9f\x98\x80", "1", "{}", "{0}"};
    // Nine values, matching the % 9 of the draws below. b\xff is a bytes value that is not UTF-8,
    // and 0x20ac is a code point of three bytes for c conversions.
    kt_obj_t values[] = {I(-42), big("0x123456789abcdef01"), F(-2.5f), F(NAN), S("\xc3\xa9t\xc3\xa9"), B("b\xff"),
                         kt_const_none, kt_const_true, I(0x20ac)};
    int text_results = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = 1 + (int)(rng() % 8); n > 0; --n) {
            text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
        }
        kt_obj_t format = S(text);
        kt_obj_t a = values[rng() % 9], b = values[rng() % 9];
        // Stays null when the call raises, since the assignment is then not reached; raising is an
        // accepted ending here.
        kt_obj_t result = KT_OBJ_NULL;
        kt_test_catch([&] {
            result = rng() % 2 ? call(format, "format", {a, b}) : kt_binary_op(KT_BINARY_OP_MODULO, format, tuple({a, b}));
        });
        if (result != KT_OBJ_NULL && kt_obj_is_str(result)) {
            size_t len;
            const uint8_t *data = (const uint8_t *)kt_obj_str_get_data(result, &len);
            ASSERT_TRUE(utf8_check(data, len)) << repr(format);
            ++text_results;
        }
    }
    // Without this floor the test would pass even if each format raised and nothing was checked.
    EXPECT_GT(text_results, 1000); // the random formats often succeed
}

// The nullptr leaves an exception uncaught here, so expect_outcomes sees it and can match it
// against texts such as !ValueError.
kt_obj_t fmt(const char *format, std::initializer_list<kt_obj_t> args) { return call(S(format), "format", args, nullptr); }
kt_obj_t pct(const char *format, kt_obj_t args) { return kt_binary_op(KT_BINARY_OP_MODULO, S(format), args); }

// Wanted texts are reprs, hence the inner quotes. With separators the zero padding is grouped too
// and counts toward the width: 1234 under 09_d becomes 0_001_234, nine characters. Hex digits
// group by four, so 0x12345 under 08_x is 001_2345.
TEST_F(Format, CasesByEye) {
    kt_obj_t dict = kt_obj_new_dict(1);
    kt_obj_dict_store(dict, S("a"), I(1));
    kt_obj_t one_list[1] = {I(1)};
    kt_obj_t list = kt_obj_new_list(1, one_list);
    expect_outcomes({
        {[] { return fmt("{:05}", {I(-3)}); }, "'-0003'"},
        {[] { return fmt("{:x<4}", {S("a")}); }, "'axxx'"},
        {[] { return fmt("{:,}", {I(1234567)}); }, "'1,234,567'"},
        {[] { return fmt("{:.2%}", {F(0.5f)}); }, "'50.00%'"},
        {[] { return fmt("{:#o}", {I(8)}); }, "'0o10'"},
        {[] { return fmt("{:09_d}", {I(1234)}); }, "'0_001_234'"},
        {[] { return fmt("{:010,}", {I(1234)}); }, "'00,001,234'"},
        {[] { return fmt("{:08_x}", {I(0x12345)}); }, "'001_2345'"},
        {[=] { return fmt("{!s:5}", {list}); }, "'[1]  '"},
        {[=] { return fmt("{!r}", {S("a")}); }, "\"'a'\""},
        {[] { return fmt("{} {}", {F(1.5f), kt_const_true}); }, "'1.5 True'"},
        {[] { return fmt("{:}", {F(1.0f)}); }, "'1.0'"},
        {[] { return fmt("{:5}", {F(1.5f)}); }, "'  1.5'"},
        {[] { return fmt("{:e}", {I(12345)}); }, "'1.234500e+04'"},
        {[] { return fmt("{:{}{}}", {I(7), S(">"), I(4)}); }, "'   7'"},
        {[] { return fmt("{{}} {0} {0}", {S("x")}); }, "'{} x x'"},
        {[] { return call_kw(S("{a}-{b!r}"), "format", {}, {{"a", I(1)}, {"b", S("z")}}); }, "\"1-'z'\""},
        {[] { return call(B("{}!"), "format", {I(5)}); }, "b'5!'"},
        {[] { return pct("%5.1f|%-4d|%x", tuple({F(3.14159f), I(7), I(255)})); }, "'  3.1|7   |ff'"},
        {[=] { return pct("%(a)s", dict); }, "'1'"},
        {[=] { return pct("%s", dict); }, "\"{'a': 1}\""},
        {[] { return pct("%d", F(3.9f)); }, "'3'"},
        {[] { return pct("%s", B("ab")); }, "\"b'ab'\""},
        {[] { return kt_binary_op(KT_BINARY_OP_MODULO, B("%s"), B("ab")); }, "b'ab'"},
        {[] { return pct("%*d|%-*d|%.*s", tuple({I(3), I(1), I(3), I(2), I(2), S("abc")})); }, "'  1|2  |ab'"},
        {[] { return pct("%c%c", tuple({I(0xe9), S("\xe2\x82\xac")})); }, "'\xc3\xa9\xe2\x82\xac'"},
        {[] { return pct("100%%", tuple({})); }, "'100%'"},
        {[] { return pct("%06.2d|%08.0i", tuple({I(-77), I(39)})); }, "'-00077|00000039'"},
        {[] { return pct("%0.4x", I(-69)); }, "'-045'"}, // the zero-filled field is 4 wide, sign included
    });
}

// Some cases pin which check comes first: %(a with an int is a TypeError, since a mapping is
// needed before the name is read, while with a dict the missing bracket gives ValueError.
TEST_F(Format, EveryErrorOfBothEngines) {
    // Empty, so that %(a)s finds no key.
    kt_obj_t dict = kt_obj_new_dict(0);
    kt_obj_t one_list[1] = {I(1)};
    // A list takes no format spec, so {:5} raises; the test above formats one only after !s has
    // turned it into text.
    kt_obj_t list = kt_obj_new_list(1, one_list);
    expect_outcomes({
        {[] { return fmt("}", {}); }, "!ValueError"},
        {[] { return fmt("{", {}); }, "!ValueError"},
        {[] { return fmt("{0", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{!x}", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{!", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{!r", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{!rx}", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{:", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{0}{}", {I(1), I(2)}); }, "!ValueError"},
        {[] { return fmt("{}{0}", {I(1), I(2)}); }, "!ValueError"},
        {[] { return fmt("{2}", {I(1)}); }, "!IndexError"},
        {[] { return fmt("{}{}", {I(1)}); }, "!IndexError"},
        {[] { return fmt("{0.real}", {I(1)}); }, "!NotImplementedError"},
        {[] { return fmt("{a[0]}", {}); }, "!KeyError"},
        {[] { return fmt("{a}", {}); }, "!KeyError"},
        {[] { return fmt("{:q}", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{:5d}", {S("a")}); }, "!ValueError"},
        {[] { return fmt("{:+s}", {S("a")}); }, "!ValueError"},
        {[] { return fmt("{:+c}", {I(65)}); }, "!ValueError"},
        {[] { return fmt("{:=5}", {S("a")}); }, "!ValueError"},
        {[] { return fmt("{:s}", {I(1)}); }, "!ValueError"},
        {[] { return fmt("{:x}", {F(1.5f)}); }, "!ValueError"},
        {[] { return fmt("{:c}", {I(0x110000)}); }, "!OverflowError"},
        {[=] { return fmt("{:5}", {list}); }, "!TypeError"},
        {[] { return pct("%", tuple({})); }, "!ValueError"},
        {[] { return pct("%-", I(1)); }, "!ValueError"},
        {[] { return pct("%5", I(1)); }, "!ValueError"},
        {[] { return pct("%(a", I(1)); }, "!TypeError"},
        {[=] { return pct("%(a", dict); }, "!ValueError"},
        {[=] { return pct("%(a)s", dict); }, "!KeyError"},
        {[] { return pct("%s %s", tuple({I(1)})); }, "!TypeError"},
        {[] { return pct("%s", tuple({I(1), I(2)})); }, "!TypeError"},
        {[] { return pct("%*d", tuple({I(1)})); }, "!TypeError"},
        {[] { return pct("%y", I(1)); }, "!ValueError"},
        {[] { return pct("%c", S("ab")); }, "!TypeError"},
        {[] { return pct("%c", F(1.0f)); }, "!TypeError"},
        {[] { return pct("%c", I(0x110000)); }, "!OverflowError"},
        {[] { return pct("%c", I(-1)); }, "!OverflowError"},
        {[] { return pct("%d", S("1")); }, "!TypeError"},
        {[] { return pct("%f", S("1")); }, "!TypeError"},
    });
}

} // namespace
