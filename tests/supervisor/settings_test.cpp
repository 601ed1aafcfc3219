// The settings scanner over files held in memory: where a key's value is found, how it is
// read, and the typed readings of values.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "supervisor/shared/settings_scan.h"

namespace {

// Runs the settings scanner and the value parsers on strings and compares results with tables of
// expected outcomes. The scan tests go through scan(), which wraps a string as a byte source with
// a position, gives the scanner a fixed buffer and returns error, text, quoted flag and counted
// length together. The parse tests skip the source and call the parsers on text directly. Every
// scan builds a new source and buffer, so cases share no state and can be reordered.
struct memory_file_t {
    std::string bytes;
    size_t pos = 0;
};

int read_byte(void *data) {
    memory_file_t *f = (memory_file_t *)data;
    // A 0 is returned both for a NUL byte and past the end, so the scanner needs at_end to tell
    // which it got.
    return f->pos < f->bytes.size() ? (uint8_t)f->bytes[f->pos++] : 0;
}
bool at_end(void *data) {
    memory_file_t *f = (memory_file_t *)data;
    return f->pos >= f->bytes.size();
}
void seek_end(void *data) {
    memory_file_t *f = (memory_file_t *)data;
    f->pos = f->bytes.size();
}

struct found_t {
    settings_err_t err;
    std::string text;
    bool quoted;
    size_t length; // bytes counted, stored or not
};

found_t scan(const std::string &file, const char *key, size_t capacity = 256) {
    memory_file_t f{file};
    settings_source_t source = {&f, read_byte, at_end, seek_end};
    // Filled with NULs so that a place the scanner counted but never wrote shows up as \0 in the
    // returned text.
    std::string buffer(capacity, '\0');
    settings_collector_t out = {nullptr, buffer.data(), capacity, 0};
    found_t r;
    // Set beforehand so that the flag has a defined value even if the scan leaves it alone.
    r.quoted = false;
    r.err = settings_scan(&source, key, &out, &r.quoted);
    r.length = out.length;
    // length can exceed the buffer, since it also counts bytes that were not stored. For "abcdef"
    // with capacity 4 it is 6, and the text is cut to the first 4.
    r.text = buffer.substr(0, std::min(out.length, capacity));
    return r;
}

// One lookup. When err is not SETTINGS_OK only the error is compared, so text and quoted in such a
// row have no effect on the result.
struct lookup_case_t {
    const char *file;
    const char *key;
    settings_err_t err;
    const char *text; // when found
    bool quoted;
};

const lookup_case_t lookup_cases[] = {
    {"A = 1\n[section]\nB = 2\n", "B", SETTINGS_ERR_NOT_FOUND, "", false},
    {"A = 1\n  [section]\nA = 2\n", "A", SETTINGS_OK, "1", false},
    {"KEY = \"abc\" # note\n", "KEY", SETTINGS_OK, "abc", true},
    {"KEY = \"abc\" x\n", "KEY", SETTINGS_ERR_BAD_VALUE, "", true},
    {"KEY = abc def  # c\n", "KEY", SETTINGS_OK, "abc def", false},
    {"KEY = 'abc'\n", "KEY", SETTINGS_OK, "'abc'", false},
    {"KEY =\n", "KEY", SETTINGS_ERR_BAD_VALUE, "", false},
    {"KEY = \"\"\n", "KEY", SETTINGS_OK, "", true},
    {"KEY = \"\\u00e9\"\n", "KEY", SETTINGS_OK, "\xc3\xa9", true},
    {"KEY = \"\\U0001F40D\"\n", "KEY", SETTINGS_OK, "\xf0\x9f\x90\x8d", true},
    {"KEY = \"\\U00110000\"\n", "KEY", SETTINGS_ERR_UNICODE, "", true},
    {"KEY = \"\\u12\"\n", "KEY", SETTINGS_ERR_BAD_VALUE, "", true},
    // The standard conversion allows a sign, leading blanks and 0x, but all characters count.
    {"KEY = \"\\u+0e9\\u 041\\u0x41\"\n", "KEY", SETTINGS_OK, "\xc3\xa9" "AA", true},
    {"KEY = \"a\\tb\\n\\\"q\\\\\\q\\v\"\n", "KEY", SETTINGS_OK, "a\tb\n\"q\\q\v", true},
    {"KEY = \"abc\n", "KEY", SETTINGS_ERR_BAD_VALUE, "", true},
    {"KEY = \"abc", "KEY", SETTINGS_ERR_BAD_VALUE, "", true},
    {"KEY = \"a\\", "KEY", SETTINGS_ERR_BAD_VALUE, "", true},
    {"KEYS = 1\nkey = 2\n", "KEY", SETTINGS_ERR_NOT_FOUND, "", false},
    {"KEY x = 5\nKEY = 6\n", "KEY", SETTINGS_OK, "6", false},
    {"KEY = \"v\"\r\nB = w \r\n", "KEY", SETTINGS_OK, "v", true},
    {"KEY = \"v\"\r\nB = w \r\n", "B", SETTINGS_OK, "w", false},
    {" \t KEY\t=\t5", "KEY", SETTINGS_OK, "5", false},
    {"# KEY = 1\nKEY = 2\n", "KEY", SETTINGS_OK, "2", false},
    // The first occurrence decides, even when it is malformed.
    {"K = 1\nK = 2\n", "K", SETTINGS_OK, "1", false},
    {"K = \"x\nK = 2\n", "K", SETTINGS_ERR_BAD_VALUE, "", true},
    {"", "KEY", SETTINGS_ERR_NOT_FOUND, "", false},
    {"K = \xff\xfe\n", "K", SETTINGS_OK, "\xff\xfe", false},
};

TEST(SettingsScan, FindsAndReadsValues) {
    for (const lookup_case_t &c : lookup_cases) {
        SCOPED_TRACE(c.file);
        found_t r = scan(c.file, c.key);
        EXPECT_EQ(r.err, c.err);
        if (c.err == SETTINGS_OK) {
            EXPECT_EQ(r.text, c.text);
            EXPECT_EQ(r.quoted, c.quoted);
        }
    }
}

// A NUL byte where a line starts ends the search, as the end of the file does.
TEST(SettingsScan, NulInsideFileEndsTheSearch) {
    // The length is given because the constructor would otherwise stop at the NUL: 6 bytes for the
    // first line, 1 for the NUL and 6 for the second make 13.
    std::string file("A = 1\n\0B = 2\n", 13);
    EXPECT_EQ(scan(file, "A").err, SETTINGS_OK);
    EXPECT_EQ(scan(file, "B").err, SETTINGS_ERR_NOT_FOUND);
}

// A fixed buffer stores what fits and counts the rest, so the caller sees the full length;
// a character from an escape is stored whole or not at all.
TEST(SettingsScan, FixedBufferCountsWhatDoesNotFit) {
    found_t r = scan("K = abcdef\n", "K", 4);
    EXPECT_EQ(r.err, SETTINGS_OK);
    EXPECT_EQ(r.length, 6u);
    EXPECT_EQ(r.text, "abcd");

    r = scan("K = \"a\\u00e9b\"\n", "K", 3);
    // One byte for a, two for é and one for b. With capacity 3 the two places after a keep their
    // zero fill, and é is stored only once the capacity is 4, so these capacities cannot be
    // changed without changing the expected text.
    EXPECT_EQ(r.length, 4u);
    EXPECT_EQ(r.text, std::string("a\0\0", 3)); // no half of é
    r = scan("K = \"a\\u00e9b\"\n", "K", 4);
    EXPECT_EQ(r.text, "a\xc3\xa9" "b");

    r = scan("K = abc   \n", "K", 4); // trailing blanks counted, then taken back
    // The count passes the capacity on the way, 3 letters and 3 blanks against 4 places, and must
    // still come back to 3.
    EXPECT_EQ(r.length, 3u);
}

// A leading 0 means octal, so "010" is 8 and "08" is an error. Values outside 32 bits are clamped
// to the nearest limit instead of failing, but length is limited separately: 15 digits are still
// clamped, 16 give SETTINGS_ERR_LENGTH. The lowest value is written as a subtraction because
// 2147483648 does not fit an int literal.
TEST(SettingsParse, Integers) {
    struct {
        const char *text;
        settings_err_t err;
        kt_int_t value;
    } cases[] = {
        {"0x10000", SETTINGS_OK, 65536},    {"010", SETTINGS_OK, 8},
        {"12abc", SETTINGS_ERR_BAD_VALUE, 0}, {"-5", SETTINGS_OK, -5},
        {"+7", SETTINGS_OK, 7},              {"-0x10", SETTINGS_OK, -16},
        {"99999999999", SETTINGS_OK, 2147483647}, {"-99999999999", SETTINGS_OK, -2147483647 - 1},
        {"0x", SETTINGS_ERR_BAD_VALUE, 0},   {"08", SETTINGS_ERR_BAD_VALUE, 0},
        {"", SETTINGS_ERR_BAD_VALUE, 0},     {"7.5", SETTINGS_ERR_BAD_VALUE, 0},
        {"123456789012345", SETTINGS_OK, 2147483647},
        {"1234567890123456", SETTINGS_ERR_LENGTH, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects this number, so a parser that writes its output before failing is caught.
        kt_int_t value = -12345;
        EXPECT_EQ(settings_parse_int(c.text, strlen(c.text), &value), c.err);
        EXPECT_EQ(value, c.err == SETTINGS_OK ? c.value : -12345); // untouched on failure
    }
}

// Underscores between digits are skipped, so "1_000.5" is 1000.5, and "inf" is accepted while the
// longer "infinity" is not.
TEST(SettingsParse, FloatsAndBools) {
    struct {
        const char *text;
        settings_err_t err;
        float value;
    } cases[] = {
        {"-inf", SETTINGS_OK, -INFINITY},    {"+inf", SETTINGS_OK, INFINITY},
        {"infinity", SETTINGS_ERR_BAD_VALUE, 0}, {"7.5", SETTINGS_OK, 7.5f},
        {"1e3", SETTINGS_OK, 1000.0f},       {"-2.5e-3", SETTINGS_OK, -0.0025f},
        {"1_000.5", SETTINGS_OK, 1000.5f},   {"1.5x", SETTINGS_ERR_BAD_VALUE, 0},
        {"abc", SETTINGS_ERR_BAD_VALUE, 0},  {"", SETTINGS_ERR_BAD_VALUE, 0},
        {"-", SETTINGS_ERR_BAD_VALUE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        float value = 42.0f;
        EXPECT_EQ(settings_parse_float(c.text, strlen(c.text), &value), c.err);
        EXPECT_EQ(value, c.err == SETTINGS_OK ? c.value : 42.0f);
    }
    float f = 0;
    EXPECT_EQ(settings_parse_float("-nan", 4, &f), SETTINGS_OK);
    // NaN is unequal to itself and -0.0 equals 0.0, so an equality check could not confirm either;
    // the sign bit is looked at separately.
    EXPECT_TRUE(std::isnan(f) && std::signbit(f));
    EXPECT_EQ(settings_parse_float("-0.0", 4, &f), SETTINGS_OK);
    EXPECT_TRUE(f == 0.0f && std::signbit(f));

    // Starts as the opposite of the first expected result and changes with each successful call,
    // so a parser that reports OK without writing is noticed.
    bool b = false;
    EXPECT_EQ(settings_parse_bool("true", 4, &b), SETTINGS_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(settings_parse_bool("false", 5, &b), SETTINGS_OK);
    EXPECT_FALSE(b);
    EXPECT_EQ(settings_parse_bool("True", 4, &b), SETTINGS_ERR_BAD_VALUE);
}

// "7" would also read as a float, so getting an int shows that the integer reading comes first.
// Quoted text is a string whatever it looks like, and single quotes do not count as quoting.
TEST(SettingsParse, TypedValueTriesBoolThenIntThenFloat) {
    struct {
        const char *text;
        bool quoted;
        settings_err_t err;
        settings_kind_t kind;
    } cases[] = {
        {"true", false, SETTINGS_OK, SETTINGS_KIND_BOOL}, {"7", false, SETTINGS_OK, SETTINGS_KIND_INT},
        {"7.5", false, SETTINGS_OK, SETTINGS_KIND_FLOAT}, {"7", true, SETTINGS_OK, SETTINGS_KIND_STR},
        {"'abc'", false, SETTINGS_ERR_BAD_VALUE, SETTINGS_KIND_STR},
        // Too long for the integer reading, not for the float one.
        {"12345678901234567890", false, SETTINGS_OK, SETTINGS_KIND_FLOAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        settings_typed_t typed;
        EXPECT_EQ(settings_parse_typed(c.text, strlen(c.text), c.quoted, &typed), c.err);
        // typed is not initialised before the call, so its kind may be read only after success.
        if (c.err == SETTINGS_OK) {
            EXPECT_EQ(typed.kind, c.kind);
        }
    }
}

} // namespace
