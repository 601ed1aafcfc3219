// str and bytes: the methods, operators, indexing and slicing compared with CPython over
// short random texts of a small alphabet with multi-byte characters, then the cases where this
// dialect differs on purpose, the faults that must not come back and the constructors.

#include <functional>
#include <random>

#include "py/objlist.h"
#include "py/objslice.h"
#include "py/objstr.h"
#include "py/objstr_internal.h"
#include "py/unicode.h"
#include "tests/numstr/numstr_support.h"

namespace {

using Str = NumStr;

// Seeded with a constant, so a failing case turns up again in the next full run. The tests draw
// from it one after another, and a new draw in one of them shifts the texts of those that follow.
std::mt19937 rng(12);

// The order matters: the first five entries are the ones ascii_only may pick, then come characters
// of two, three and four bytes, and the newline stands last. A new entry means adjusting the 5 and
// the 9 in random_text().
const char *const text_alphabet[] = {"a", "b", "A", " ", ",", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\n"};

// The limit counts characters, not bytes: six characters can take 24 bytes. The text may be empty.
std::string random_text(int max_chars, bool ascii_only = false) {
    std::string s;
    for (int n = (int)(rng() % (max_chars + 1)); n > 0; --n) {
        s += text_alphabet[rng() % (ascii_only ? 5 : 9)];
    }
    return s;
}

// An empty needle with a start beyond the end is found at the end here (the start is clamped),
// where CPython reports no match: needles that come with a range are never empty.
std::string random_needle(int max_chars) {
    std::string s;
    // Draws until something comes out, so max_chars must be at least 1; with 0 the loop would
    // never end.
    while (s.empty()) {
        s = random_text(max_chars);
    }
    return s;
}

std::string random_bytes(int max_len) {
    // Holds 0xff, which occurs in no valid UTF-8, and a zero byte, so the methods can rely neither
    // on text rules nor on a terminator. The array has no terminating zero of its own, so sizeof
    // gives exactly the seven choices.
    static const char alphabet[] = {'a', 'b', ' ', ',', '\xff', '\0', '\n'};
    std::string s;
    for (int n = (int)(rng() % (max_len + 1)); n > 0; --n) {
        s += alphabet[rng() % sizeof(alphabet)];
    }
    return s;
}

// None in a quarter of the draws, else -6 to 6. Against texts of at most six characters this
// reaches both ends and, on shorter ones, lies beyond them.
kt_obj_t random_index() { return rng() % 4 == 0 ? kt_const_none : I((int)(rng() % 13) - 6); }

// The method call self.method(*args) as a case.
python_case method_case(kt_obj_t self, const char *method, std::vector<kt_obj_t> args) {
    // The case lives on in a vector, and its lambda captures self and the arguments, so they must
    // be kept from here on.
    keep(self);
    for (kt_obj_t a : args) {
        keep(a);
    }
    // The expression is made of Ketch's own reprs, for example 'ab'.find('a', -2). CPython reads
    // them back as literals, so a wrong repr shows up as a difference too.
    std::string expr = repr(self) + "." + method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        expr += (i ? ", " : "") + repr(args[i]);
    }
    expr += ")";
    return {expr, [=] {
                // The first two slots are filled by kt_load_method and the arguments follow from
                // slot 2. There is room for four arguments; the cases here pass at most three.
                kt_obj_t frame[2 + 4]; // raises jump over this frame: no destructors in it
                kt_load_method(self, qstr_from_str(method), frame);
                std::copy(args.begin(), args.end(), frame + 2);
                return kt_call_method_n_kw(args.size(), 0, frame);
            }};
}

// The symbol must name the same operator as op, as nothing checks the pair. The operands need no
// parentheses because their reprs are plain literals.
python_case op_case(kt_binary_op_t op, const char *symbol, kt_obj_t a, kt_obj_t b) {
    keep(a);
    keep(b);
    return {repr(a) + " " + symbol + " " + repr(b), [=] { return kt_binary_op(op, a, b); }};
}

TEST_F(Str, TextMethodsAgreeWithCPython) {
    std::vector<python_case> cases;
    for (int i = 0; i < 400; ++i) {
        kt_obj_t s = S(random_text(6));
        // May be empty, and is therefore used below in calls without a range; calls with a range
        // take needle.
        kt_obj_t sub = S(random_text(2));
        kt_obj_t needle = S(random_needle(2));
        for (const char *m : {"find", "rfind", "index", "rindex", "count"}) {
            // Picks one of three call forms: without a range, with a start, or with start and
            // stop.
            switch (rng() % 3) {
                case 0:
                    cases.push_back(method_case(s, m, {sub}));
                    break;
                case 1:
                    cases.push_back(method_case(s, m, {needle, random_index()}));
                    break;
                default:
                    cases.push_back(method_case(s, m, {needle, random_index(), random_index()}));
            }
        }
        // The separator can be None, meaning whitespace, or an empty text. For the empty one both
        // sides should raise, and the exception names are compared like any other outcome.
        kt_obj_t sep = rng() % 3 == 0 ? kt_const_none : S(random_text(2));
        // -1 to 3, where -1 sets no limit and 0 allows no split at all.
        kt_obj_t maxsplit = I((int)(rng() % 5) - 1);
        cases.push_back(method_case(s, "split", {}));
        cases.push_back(method_case(s, "split", {sep, maxsplit}));
        if (sep != kt_const_none) { // rsplit(None, n) is not supported here
            cases.push_back(method_case(s, "rsplit", {sep, maxsplit}));
        }
        cases.push_back(method_case(s, "splitlines", {}));
        for (const char *m : {"startswith", "endswith"}) {
            cases.push_back(method_case(s, m, {sub}));
            // A tuple of affixes matches when one of its members does. It is built from non-empty
            // needles because a start index follows.
            cases.push_back(method_case(s, m, {tuple({needle, S(random_needle(1))}), random_index()}));
            cases.push_back(method_case(s, m, {needle, random_index(), random_index()}));
        }
        for (const char *m : {"strip", "lstrip", "rstrip"}) {
            cases.push_back(method_case(s, m, {}));
            cases.push_back(method_case(s, m, {S(random_text(3))}));
        }
        cases.push_back(method_case(s, "replace", {sub, S(random_text(2))}));
        // Counts of -1 to 2: a negative count replaces all matches, and 0 replaces none.
        cases.push_back(method_case(s, "replace", {sub, S(random_text(2)), I((int)(rng() % 4) - 1)}));
        cases.push_back(method_case(s, "partition", {sub}));
        cases.push_back(method_case(s, "rpartition", {sub}));
        kt_obj_t parts[3] = {S(random_text(2)), S(random_text(2)), S(random_text(2))};
        // The list takes the first 0 to 3 of the three parts, which covers joining nothing and
        // joining a single item.
        cases.push_back(method_case(s, "join", {kt_obj_new_list(rng() % 4, parts)}));
        cases.push_back(method_case(s, "encode", {}));
        // Case and classes know ASCII only: CPython agrees on texts without letters beyond it.
        kt_obj_t ascii = S(random_text(5, true));
        for (const char *m : {"lower", "upper", "isspace", "isalpha", "isdigit", "isupper", "islower"}) {
            cases.push_back(method_case(ascii, m, {}));
        }
    }
    expect_same_as_python(cases);
}

TEST_F(Str, TextOperatorsIndexingAndSlicingAgreeWithCPython) {
    std::vector<python_case> cases;
    for (int i = 0; i < 400; ++i) {
        // Kept right here, because the lambdas for indexing, slicing, len and list below capture a
        // without passing through op_case().
        kt_obj_t a = keep(S(random_text(5))), b = keep(S(random_text(3)));
        cases.push_back(op_case(KT_BINARY_OP_ADD, "+", a, b));
        // Counts of -1 to 2; zero and negative counts must give the empty text.
        cases.push_back(op_case(KT_BINARY_OP_MULTIPLY, "*", a, I((int)(rng() % 4) - 1)));
        // The needle is the left operand, as in the written expression b in a.
        cases.push_back(op_case(KT_BINARY_OP_IN, "in", b, a));
        cases.push_back(op_case(KT_BINARY_OP_LESS, "<", a, b));
        cases.push_back(op_case(KT_BINARY_OP_MORE_EQUAL, ">=", a, b));
        // With at most five characters in the text, many of these indexes are out of range, so the
        // IndexError is compared as well.
        kt_obj_t index = I((int)(rng() % 13) - 6);
        cases.push_back({repr(a) + "[" + repr(index) + "]", [=] { return kt_obj_subscr(a, index, KT_OBJ_SENTINEL); }});
        kt_obj_t start = random_index(), stop = random_index();
        // A bound of None is written as nothing, giving forms like 'ab'[:3]. The slice object
        // itself is created when the lambda runs and so needs no keep().
        cases.push_back({repr(a) + "[" + (start == kt_const_none ? "" : repr(start)) + ":" +
                             (stop == kt_const_none ? "" : repr(stop)) + "]",
                         [=] { return kt_obj_subscr(a, kt_obj_new_slice(start, stop, kt_const_none), KT_OBJ_SENTINEL); }});
        cases.push_back({"len(" + repr(a) + ")", [=] { return kt_obj_len(a); }});
        // Iteration must yield whole characters, not bytes.
        cases.push_back({"list(" + repr(a) + ")", [=] { return list_of(a); }});
    }
    expect_same_as_python(cases);
}

TEST_F(Str, BytesMethodsAgreeWithCPython) {
    std::vector<python_case> cases;
    for (int i = 0; i < 300; ++i) {
        kt_obj_t s = keep(B(random_bytes(6)));
        kt_obj_t sub = B(random_bytes(2));
        std::string needle_bytes;
        // The needle must not be empty, for the same reason as in random_needle(): it is passed
        // together with a start index.
        while (needle_bytes.empty()) {
            needle_bytes = random_bytes(2);
        }
        kt_obj_t needle = B(needle_bytes);
        for (const char *m : {"find", "rfind", "index", "count"}) {
            cases.push_back(method_case(s, m, {needle, random_index()}));
            cases.push_back(method_case(s, m, {sub}));
            // For bytes an int argument stands for a single byte. Both values, 255 and the code of
            // 'a', occur in the alphabet, so they are sometimes found.
            cases.push_back(method_case(s, m, {I((int)(rng() % 3) == 0 ? 255 : 'a')}));
        }
        kt_obj_t sep = rng() % 3 == 0 ? kt_const_none : B(random_bytes(2));
        cases.push_back(method_case(s, "split", {sep, I((int)(rng() % 4) - 1)}));
        cases.push_back(method_case(s, "splitlines", {}));
        cases.push_back(method_case(s, "strip", {}));
        cases.push_back(method_case(s, "rstrip", {B(random_bytes(2))}));
        cases.push_back(method_case(s, "replace", {sub, B(random_bytes(2))}));
        cases.push_back(method_case(s, "partition", {sub}));
        cases.push_back(method_case(s, "hex", {}));
        cases.push_back(method_case(s, "upper", {}));
        cases.push_back(method_case(s, "startswith", {sub}));
        cases.push_back(op_case(KT_BINARY_OP_ADD, "+", s, sub));
        cases.push_back(op_case(KT_BINARY_OP_IN, "in", sub, s));
        kt_obj_t index = I((int)(rng() % 13) - 6);
        // Indexing bytes gives an int, unlike text, where it gives a one-character string.
        cases.push_back({repr(s) + "[" + repr(index) + "]", [=] { return kt_obj_subscr(s, index, KT_OBJ_SENTINEL); }});
    }
    expect_same_as_python(cases);
}

// ---- Where the dialect differs on purpose, and the faults that must stay mended ----

TEST_F(Str, DialectAndMendedFaults) {
    // The lambdas capture nothing and build their objects when called, so none needs keep(). Two
    // expectations need a second look. "%.2r" cuts the repr to an opening quote and one character,
    // and as the result then contains a single quote, its own repr uses double quotes. In the
    // reversed text the literal is split before the a, because a hex escape would otherwise
    // swallow that letter as another digit.
    expect_outcomes({
        // Centring puts the odd space after the text.
        {[] { return call(S("ab"), "center", {I(5)}); }, "' ab  '"},
        {[] { return call(S("\xc3\xa9"), "center", {I(3)}); }, "' \xc3\xa9 '"}, // counts code points
        // rsplit on whitespace keeps the rest whole on the left.
        {[] { return call(S(" a b  c "), "rsplit", {kt_const_none, I(1)}, nullptr); }, "[' a b', 'c']"},
        // Inserting at every position never splits a character.
        {[] { return call(S("\xc3\xa9\xe2\x82\xac"), "replace", {S(""), S("-")}); }, "'-\xc3\xa9-\xe2\x82\xac-'"},
        {[] { return call(S("\xc3\xa9\xe2\x82\xac"), "replace", {S(""), S("-"), I(2)}); }, "'-\xc3\xa9-\xe2\x82\xac'"},
        // Stripping removes whole characters: \xc3\xa9 and \xc3\xa8 share their first byte.
        {[] { return call(S("\xc3\xa9"), "strip", {S("\xc3\xa8")}); }, "'\xc3\xa9'"},
        {[] { return call(S("\xc3\xa8x\xc3\xa8"), "strip", {S("\xc3\xa8")}); }, "'x'"},
        // Precisions count code points.
        {[] { return kt_binary_op(KT_BINARY_OP_MODULO, S("%.1s|%.2r"), tuple({S("\xc3\xa9\xe2\x82\xac"), S("\xc3\xa9")})); },
         "\"\xc3\xa9|'\xc3\xa9\""},
        // A needle valid as text can only match where a character starts.
        {[] { return call(S("\xe2\x82\xac"), "split", {S("\x82")}, nullptr); }, "!UnicodeDecodeError"},
        // Bytes never compare with or add to text, though text has a buffer.
        {[] { return kt_binary_op(KT_BINARY_OP_ADD, B("a"), S("b")); }, "!TypeError"},
        {[] { return kt_binary_op(KT_BINARY_OP_EQUAL, B("a"), S("a")); }, "False"},
        {[] { return kt_binary_op(KT_BINARY_OP_IN, S("a"), S("abc")); }, "True"},
        {[] { return kt_binary_op(KT_BINARY_OP_IN, I(1), S("abc")); }, "!TypeError"},
        // A step walks whole characters.
        {[] { return kt_obj_subscr(S("a\xc3\xa9\xe2\x82\xac"), kt_obj_new_slice(kt_const_none, kt_const_none, I(-1)), KT_OBJ_SENTINEL); },
         "'\xe2\x82\xac\xc3\xa9" "a'"},
        {[] { return kt_obj_subscr(S("abc"), S("x"), KT_OBJ_SENTINEL); }, "!TypeError"},
        {[] { return kt_obj_subscr(S("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), I(-1), KT_OBJ_SENTINEL); },
         "'\xf0\x9f\x98\x80'"},
        {[] { return kt_obj_subscr(S("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), I(4), KT_OBJ_SENTINEL); }, "!IndexError"},
        {[] { return kt_obj_len(S("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")); }, "4"},
        // hex separators must make text.
        {[] { return call(B("\x01\xff"), "hex", {S(":")}); }, "'01:ff'"},
        {[] { return call(B("\x01\xff"), "hex", {S("\xc3\xa9")}, nullptr); }, "!ValueError"},
        {[] { return call(KT_OBJ_FROM_PTR(&kt_type_bytes), "fromhex", {S("01 ff")}); }, "b'\\x01\\xff'"},
        {[] { return call(KT_OBJ_FROM_PTR(&kt_type_bytes), "fromhex", {S("0 1")}, nullptr); }, "!ValueError"},
        {[] { return call(KT_OBJ_FROM_PTR(&kt_type_bytes), "fromhex", {S("0")}, nullptr); }, "!ValueError"},
        // Affixes are compared as raw bytes.
        {[] { return call(S("abc"), "startswith", {B("ab")}); }, "True"},
        {[] { return call(S("abc"), "endswith", {S("bc"), I(-5), I(10)}); }, "True"},
    });
}

TEST_F(Str, QuotingOfReprAndJson) {
    struct {
        kt_obj_t value;
        // The kind decides the form: for bytes, PRINT_STR still writes the b'...' literal, while
        // PRINT_RAW passes the bytes through unchanged.
        kt_print_kind_t kind;
        const char *want;
    } cases[] = {
        {S("it's"), PRINT_REPR, "\"it's\""},
        {S("say \"hi\""), PRINT_REPR, "'say \"hi\"'"},
        {S("a'b\"c"), PRINT_REPR, "'a\\'b\"c'"},
        {S("\x7f"), PRINT_REPR, "'\\x7f'"},
        {S("\xc2\xa0\xc2\xad"), PRINT_REPR, "'\\xa0\\xad'"},
        {S("\xe2\x80\xa8"), PRINT_REPR, "'\\u2028'"},
        {S("\xf0\x9f\xbf\xbf"), PRINT_REPR, "'\\U0001ffff'"},
        {S("\t\\\x01\xc3\xa9"), PRINT_REPR, "'\\t\\\\\\x01\xc3\xa9'"},
        {B("\x80'"), PRINT_REPR, "b\"\\x80'\""},
        {B("ab"), PRINT_STR, "b'ab'"},
        {B("a\xff"), PRINT_RAW, "a\xff"},
        {S("\"\\\n\x01\xc3\xa9"), PRINT_JSON, "\"\\\"\\\\\\n\\u0001\xc3\xa9\""},
    };
    for (auto &c : cases) {
        // Declared inside the loop so that each case starts with an empty capture.
        kt_test_capture_t out;
        kt_obj_print_helper(&out.print, c.value, c.kind);
        EXPECT_EQ(out.text, c.want);
    }
}

TEST_F(Str, SplittingEdgeCases) {
    // An explicit separator at the end leaves an empty last item, whereas splitting on whitespace,
    // next, drops empty items.
    EXPECT_EQ(repr(call(S("a,b,"), "split", {S(",")})), "['a', 'b', '']");
    EXPECT_EQ(repr(call(S(" a  b "), "split", {})), "['a', 'b']");
    // After the one permitted split the rest is taken as it stands: the spaces before 'b' are
    // gone, the one after it stays.
    EXPECT_EQ(repr(call(S(" a  b "), "split", {kt_const_none, I(1)})), "['a', 'b ']");
    // "\r\n" counts as one line end, and the final newline doesn't open another, empty line.
    EXPECT_EQ(repr(call(S("a\r\nb\rc\n"), "splitlines", {})), "['a', 'b', 'c']");
    EXPECT_EQ(repr(call_kw(S("a\r\nb\rc\n"), "splitlines", {}, {{"keepends", kt_const_true}})),
              "['a\\r\\n', 'b\\r', 'c\\n']");
    EXPECT_EQ(repr(call(S("a,b,c"), "rsplit", {S(","), I(1)})), "['a,b', 'c']");
    // The slots of rsplit follow the separators the text can hold, not the count asked for.
    EXPECT_EQ(repr(call(S("a,b"), "rsplit", {S(","), I(1000000000)})), "['a', 'b']");
    // One slot for each call, so that every one of the four methods must raise for itself on an
    // empty separator.
    kt_obj_t exc[4];
    call(S("abc"), "split", {S(""), I(1)}, &exc[0]);
    call(S("abc"), "rsplit", {S(""), I(1)}, &exc[1]);
    call(S("abc"), "partition", {S("")}, &exc[2]);
    call(S("abc"), "rpartition", {S("")}, &exc[3]);
    for (kt_obj_t e : exc) {
        // Stops the test on a call that raised nothing, before a class name is asked of the null
        // object.
        ASSERT_NE(e, KT_OBJ_NULL);
        EXPECT_STREQ(kt_obj_get_type_str(e), "ValueError");
    }
}

TEST_F(Str, NoOpResultsAreTheOperandItself) {
    kt_obj_t s = S("x\xc3\xa9x");
    // These checks compare object words, so they demand the very same object and not just an equal
    // text. A copy would pass a comparison by value and still fail here.
    EXPECT_EQ(call(s, "strip", {}), s);
    // The text has three characters, so a width of 2 leaves nothing to pad.
    EXPECT_EQ(call(s, "center", {I(2)}), s);
    EXPECT_EQ(call(s, "replace", {S("q"), S("r")}), s);
    // Adding the empty text, on the right here and on the left in the next line, hands back the
    // other operand.
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_ADD, s, S("")), s);
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_ADD, S(""), s), s);
    EXPECT_EQ(repr(call(S("  "), "strip", {})), "''");
}

TEST_F(Str, ConstructorsAndEncodings) {
    struct {
        const kt_obj_type_t *type;
        // Held in a vector, hence kept(). The number of arguments changes the meaning: str(b"ab")
        // gives the repr of the bytes, while an encoding makes it decode them. bytes(3) gives
        // three zero bytes, and bytes of a text without an encoding is a TypeError.
        std::vector<kt_obj_t> args;
        const char *want;
    } cases[] = {
        {&kt_type_str, kept({}), "''"},
        {&kt_type_str, kept({I(12)}), "'12'"},
        {&kt_type_str, kept({B("ab")}), "\"b'ab'\""},
        {&kt_type_str, kept({B("\xc3\xa9"), S("utf-8")}), "'\xc3\xa9'"},
        {&kt_type_str, kept({B("\xc3\xa9"), S("utf8"), S("strict")}), "'\xc3\xa9'"},
        {&kt_type_str, kept({B("\xc3"), S("utf-8")}), "!UnicodeDecodeError"},
        {&kt_type_str, kept({B("\xc3\xa9"), S("ascii")}), "!UnicodeDecodeError"},
        {&kt_type_str, kept({B("a"), S("latin-1")}), "!LookupError"},
        {&kt_type_str, kept({B("a"), S("utf-8"), S("strict"), S("x")}), "!TypeError"},
        {&kt_type_bytes, kept({}), "b''"},
        {&kt_type_bytes, kept({I(3)}), "b'\\x00\\x00\\x00'"},
        {&kt_type_bytes, kept({I(-1)}), "!ValueError"},
        {&kt_type_bytes, kept({keep(kt_obj_new_list(0, nullptr))}), "b''"},
        {&kt_type_bytes, kept({tuple({I(1), I(255)})}), "b'\\x01\\xff'"},
        {&kt_type_bytes, kept({tuple({I(256)})}), "!ValueError"},
        {&kt_type_bytes, kept({S("\xc3\xa9")}), "!TypeError"},
        {&kt_type_bytes, kept({S("\xc3\xa9"), S("utf-8")}), "b'\\xc3\\xa9'"},
        {&kt_type_bytes, kept({S("\xc3\xa9"), S("ascii")}), "!UnicodeEncodeError"},
        {&kt_type_bytes, kept({I(1), I(2)}), "!TypeError"},
        {&kt_type_bytes, kept({S("abc")}), "!TypeError"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(outcome([&] {
                      return kt_call_function_n_kw(KT_OBJ_FROM_PTR(c.type), c.args.size(), 0, c.args.data());
                  }),
                  c.want)
            << qstr_str(c.type->name) << "(" << (c.args.empty() ? "" : repr(c.args[0])) << ")";
    }
    // Encoding and decoding share the immutable data.
    kt_obj_t s = S("\xc3\xa9x\xe2\x82\xac");
    kt_obj_t b = call(s, "encode", {});
    size_t ls, lb;
    // The pointers are compared, not the characters: encoding must hand on the same memory instead
    // of copying it, and decoding below must do likewise.
    EXPECT_EQ(kt_obj_str_get_data(s, &ls), kt_obj_str_get_data(b, &lb));
    kt_obj_t back = call(b, "decode", {});
    EXPECT_EQ(kt_obj_str_get_data(back, &ls), kt_obj_str_get_data(b, &lb));
    EXPECT_TRUE(kt_obj_equal(back, s));
}

TEST_F(Str, ConstructorsReuseInternedStrings) {
    // Equality here is identity: the constructor must find the interned string and return it
    // instead of making a new object with the same text.
    EXPECT_EQ(kt_obj_new_str("append", 6), kt_obj_new_qstr(KT_QSTR_append));
    EXPECT_EQ(call_type(&kt_type_str, {B("append"), S("utf-8")}), kt_obj_new_qstr(KT_QSTR_append));
    // The text exists only after the two halves are joined, so the lookup has to happen on the
    // finished result.
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_ADD, S("app"), S("end")), kt_obj_new_qstr(KT_QSTR_append));
    // The length 21 must match the literal, and the text must not be interned anywhere else in the
    // program, or the next check fails.
    kt_obj_t fresh = kt_obj_new_str("no such interned text", 21);
    EXPECT_FALSE(kt_obj_is_qstr(fresh));
    // Indexing and iteration give interned one-character strings.
    EXPECT_TRUE(kt_obj_is_qstr(kt_obj_subscr(fresh, I(3), KT_OBJ_SENTINEL)));
    // Invalid UTF-8 from outside is refused (UnicodeDecodeError); the check does not reject
    // overlong forms.
    EXPECT_EQ(raised([] { kt_obj_new_str("\xc3", 1); }), "UnicodeDecodeError");
    EXPECT_EQ(raised([] { kt_obj_new_str("\xff", 1); }), "UnicodeDecodeError");
    EXPECT_EQ(raised([] { kt_obj_new_str("\xc0\x80", 2); }), "");
    // The empty bytes constant keeps its stored hash right.
    EXPECT_EQ(kt_obj_str_get_hash(kt_const_empty_bytes), qstr_compute_hash("", 0));
}

TEST_F(Str, EqualityUsesStoredHashesAndNeverTheClassOfTheOther) {
    // The same text is built in two ways and isn't interned, so equality can't be settled by
    // comparing the objects' identity.
    kt_obj_t a = S("some text that is not interned");
    kt_obj_t b = kt_binary_op(KT_BINARY_OP_ADD, S("some text that is "), S("not interned"));
    EXPECT_TRUE(kt_obj_str_equal(a, b));
    EXPECT_EQ(kt_obj_hash(a), kt_obj_hash(b));
    // The same three bytes, yet text and bytes are never equal.
    EXPECT_FALSE(kt_obj_equal(S("abc"), B("abc")));
    size_t len;
    // An int has no string data, so the accessor must raise and not return a pointer.
    EXPECT_EQ(raised([&] { kt_obj_str_get_data(I(1), &len); }), "TypeError");
}

TEST_F(Str, SearchBothWaysFindsWhatANaiveScanFinds) {
    // Small alphabets make many partial matches, where skipping searches go wrong.
    for (int i = 0; i < 20000; ++i) {
        std::string hay, needle;
        // Texts of 0 to 39 letters and needles of 0 to 4. Empty needles are included: the first
        // match is then at 0 and the last at the end of the text, so the search must return a
        // pointer there and not null.
        for (int n = (int)(rng() % 40); n > 0; --n) {
            hay += "abc"[rng() % 3];
        }
        for (int n = (int)(rng() % 5); n > 0; --n) {
            needle += "abc"[rng() % 3];
        }
        const uint8_t *h = (const uint8_t *)hay.data(), *nd = (const uint8_t *)needle.data();
        // std::string serves as the oracle, with find for the first match and rfind for the last.
        size_t first = hay.find(needle), last = hay.rfind(needle);
        // The last argument picks the direction: true asks for the first match, false for the
        // last.
        const uint8_t *f = kt_str_find_bytes(h, hay.size(), nd, needle.size(), true);
        const uint8_t *l = kt_str_find_bytes(h, hay.size(), nd, needle.size(), false);
        // A null result stands for npos, and a pointer is turned into its offset. The assertion
        // ends the test at the first difference, which is enough among 20000 rounds.
        ASSERT_EQ(f == nullptr ? std::string::npos : (size_t)(f - h), first) << hay << " / " << needle;
        ASSERT_EQ(l == nullptr ? std::string::npos : (size_t)(l - h), last) << hay << " / " << needle;
    }
}

TEST_F(Str, UnicodeHelpers) {
    // Four characters of one, two, three and four bytes, starting at offsets 0, 1, 3 and 6 and
    // ending at 10. The array has one more byte, the terminating zero, so the length is passed as
    // 10.
    const uint8_t text[] = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    EXPECT_EQ(utf8_charlen(text, 10), 4u);
    EXPECT_EQ(utf8_get_char(text + 1), 0xe9u);
    EXPECT_EQ(utf8_get_char(text + 3), 0x20acu);
    EXPECT_EQ(utf8_get_char(text + 6), 0x1f600u);
    // The character at offset 3 is three bytes long, so the next one starts at 6.
    EXPECT_EQ(utf8_next_char(text + 3), text + 6);
    // Three characters lie before offset 6, which makes 3 the index of the last one.
    EXPECT_EQ(utf8_ptr_to_index(text, text + 6), 3u);
    EXPECT_TRUE(unicode_encoding_check(KT_ENCODING_UTF8, text, 10));
    EXPECT_FALSE(unicode_encoding_check(KT_ENCODING_UTF8, text, 9)); // ends inside a sequence
    EXPECT_FALSE(unicode_encoding_check(KT_ENCODING_ASCII, text, 10));
    // 0xf8 isn't a lead byte of a sequence of up to four bytes, and the 0x80 in the next check is
    // a continuation byte with nothing before it.
    EXPECT_FALSE(unicode_encoding_check(KT_ENCODING_UTF8, (const uint8_t *)"\xf8\x80", 2));
    EXPECT_FALSE(unicode_encoding_check(KT_ENCODING_UTF8, (const uint8_t *)"\x80", 1));
    // The classes know ASCII alone, so an accented letter doesn't count as alphabetic.
    EXPECT_FALSE(unichar_isalpha(0xe9));
    EXPECT_EQ(unichar_toupper('q'), (unichar)'Q');
    EXPECT_EQ(unichar_xdigit_value('F'), 15);
}

} // namespace
