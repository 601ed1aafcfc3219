// Text buffers and the formatted-print engine, checked against the C library where they agree.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "py/objexcept.h"
#include "py/objint.h"
#include "py/print.h"
#include "py/vstr.h"
#include "tests/support/ketch_test_vm.h"

namespace {

class Print : public ::testing::Test {
  protected:
    void SetUp() override { kt_test_vm_init(); }
    void TearDown() override { kt_test_vm_deinit(); }
};

// Formats into memory and also checks that the returned count equals the number of bytes written,
// so each use of this helper tests both results.
template <typename... A>
std::string kt(const char *fmt, A... args) {
    kt_test_capture_t out;
    int n = kt_printf(&out.print, fmt, args...);
    EXPECT_EQ((size_t)n, out.text.size()) << fmt;
    return out.text;
}

// The reference result. snprintf cuts at 127 characters, far more than the widths up to 13 and the
// short texts used here can produce.
template <typename... A>
std::string c_lib(const char *fmt, A... args) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), fmt, args...);
    return buf;
}

// base_char sets the letter case: 'a' gives lowercase digits and 'A' gives uppercase digits and
// prefix. A prec of -1 means no precision.
std::string int_text(kt_obj_t x, unsigned base, int base_char, unsigned flags, char fill, int width, int prec) {
    kt_test_capture_t out;
    kt_print_kt_int(&out.print, x, base, base_char, flags, fill, width, prec);
    return out.text;
}

} // namespace

TEST_F(Print, SharedConversionsMatchTheCLibrary) {
    const char *flag_sets[] = {"", "-", "+", " ", "0", "-+", "+0", " 0", "- ", "-0"};
    const int ints[] = {0, 1, -1, 42, -42, 123456789, INT_MAX, INT_MIN};
    const char *texts[] = {"", "a", "hello world"};
    int checked = 0;
    for (const char *flags : flag_sets) {
        for (int width = 0; width <= 13; width += 1) {
            // Width 0 is left out of the format, because a literal "0" there would be read as the
            // zero-padding flag.
            std::string w = width ? std::to_string(width) : "";
            for (char conv : {'d', 'u', 'x', 'X'}) {
                // The brackets make leading and trailing padding visible in a failure message.
                std::string fmt = std::string("[%") + flags + w + conv + "]";
                for (int v : ints) {
                    ASSERT_EQ(kt(fmt.c_str(), v), c_lib(fmt.c_str(), v)) << fmt << " " << v;
                    ++checked;
                }
            }
            // C leaves the '0' flag undefined for %s and %c, so there is no reference result to
            // compare with.
            if (std::string(flags).find('0') == std::string::npos) {
                std::string fs = std::string("[%") + flags + w + "s]";
                for (const char *t : texts) {
                    ASSERT_EQ(kt(fs.c_str(), t), c_lib(fs.c_str(), t)) << fs;
                }
                std::string fc = std::string("[%") + flags + w + "c]";
                ASSERT_EQ(kt(fc.c_str(), 'q'), c_lib(fc.c_str(), 'q')) << fc;
                std::string fp = std::string("[%") + flags + w + ".3s]";
                ASSERT_EQ(kt(fp.c_str(), "abcdef"), c_lib(fp.c_str(), "abcdef")) << fp;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(Print, OwnConversionsAndEdgeCases) {
    EXPECT_EQ(kt("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
    EXPECT_EQ(kt("%+d", 0), "+0");
    EXPECT_EQ(kt("% d", 5), " 5");
    EXPECT_EQ(kt("%x", -1), "ffffffff");
    EXPECT_EQ(kt("%08X", 255), "000000FF");
    EXPECT_EQ(kt("%05d", 42), "00042");
    EXPECT_EQ(kt("%.3s", "abcdef"), "abc");
    // Here a negative precision from '*' prints nothing. C would treat it as absent and print
    // "abc", which is why this case is not among the shared ones.
    EXPECT_EQ(kt("%.*s", -3, "abc"), "");
    // The cast gives the variadic argument the exact type that %q reads, since varargs do no
    // conversion to the expected type.
    EXPECT_EQ(kt("%q", (qstr)KT_QSTR_append), "append");
    EXPECT_EQ(kt("%.3q", (qstr)KT_QSTR_append), "app");
    EXPECT_EQ(kt("%b|%b", 2, 0), "true|false");
    EXPECT_EQ(kt("%%"), "%");
    // An unknown conversion prints its letter without the percent sign, and a lone percent at the
    // end prints nothing.
    EXPECT_EQ(kt("a%kb"), "akb");
    EXPECT_EQ(kt("abc%"), "abc");
    EXPECT_EQ(kt("%ld", 7), "7");
    // Precision cuts before width pads: "abc" becomes "ab", then three spaces fill it to 5.
    EXPECT_EQ(kt("%S|%5.2S", KT_ERROR_TEXT("msg"), KT_ERROR_TEXT("abc")), "msg|   ab");
    EXPECT_EQ(kt("%p", (void *)0x1234), "0x1234");
    kt_test_capture_t out;
    kt_cprintf(&out.print, KT_ERROR_TEXT("%d-%q"), 3, (qstr)KT_QSTR_int);
    EXPECT_EQ(out.text, "3-int");
}

TEST_F(Print, PaddingGroupsAndCentres) {
    kt_test_capture_t centre;
    // Of the 5 columns of padding, 2 go left and 3 go right: the odd one falls on the right.
    kt_print_strn(&centre.print, "ab", 2, KT_PRINT_CENTER, ' ', 7);
    EXPECT_EQ(centre.text, "  ab   ");
    struct {
        kt_int_t v;
        char sep;
        int width;
        unsigned base;
        const char *expect;
    } cases[] = {
        {1234, ',', 9, 10, "0,001,234"},
        {1234, ',', 8, 10, "0,001,234"}, // a width of a multiple of 4 widens by one
        {1234, '_', 9, 10, "0_001_234"}, // decimal groups of 3 with '_' too
        {0xabcdef, '_', 12, 16, "00_00ab_cdef"}, // other bases group by 4
    };
    for (auto &c : cases) {
        // The separator character itself travels in the upper bits of the flags, above
        // KT_PRINT_SEP_SHIFT.
        unsigned flags = ((unsigned)c.sep << KT_PRINT_SEP_SHIFT) | KT_PRINT_ZERO_AFTER_SIGN;
        std::string text = int_text(kt_obj_new_small_int(c.v), c.base, 'a', flags, '0', c.width, -1);
        EXPECT_EQ(text, c.expect) << c.width << c.sep;
    }
    // The prefix counts towards the width: 2 for "0X", 4 zeros and 2 digits make 8. The zeros go
    // between prefix and digits.
    EXPECT_EQ(int_text(kt_obj_new_small_int(255), 16, 'A', KT_PRINT_PREFIX | KT_PRINT_ZERO_AFTER_SIGN, '0', 8, -1),
              "0X0000FF");
    // Precision sets the minimum digits, so 5 becomes 005. The sign is added next, and spaces fill
    // the rest of the width of 6.
    EXPECT_EQ(int_text(kt_obj_new_small_int(-5), 10, 'a', 0, ' ', 6, 3), "  -005");
    EXPECT_EQ(int_text(kt_obj_new_small_int(8), 8, 'a', KT_PRINT_PREFIX | KT_PRINT_OCTAL_O, ' ', 0, -1), "0o10");
    // This value is beyond the small-int range, so it takes the big-integer path and must not come
    // out negative.
    EXPECT_EQ(int_text(kt_obj_new_int_from_uint(0xfffffff0u), 10, 'a', 0, ' ', 0, -1), "4294967280");
    EXPECT_EQ(int_text(kt_const_true, 10, 'a', KT_PRINT_PLUS, ' ', 0, -1), "+1");
    kt_test_capture_t f;
    // 'g' alone would print 2; the flag adds ".0" so that the text still reads as a float.
    // Infinity gets no point. Both calls append to the same capture.
    kt_print_float(&f.print, 'g', KT_PRINT_FORCE_POINT, ' ', 2.0f, 0, 99);
    kt_print_float(&f.print, 'g', KT_PRINT_FORCE_POINT, ' ', INFINITY, 0, 99);
    EXPECT_EQ(f.text, "2.0inf");
}

TEST_F(Print, TextBuffers) {
    vstr_t v;
    vstr_init(&v, 8);
    vstr_add_strn(&v, "12345678", 8);
    // Exactly 8 bytes fit without growing, so no byte is held back for a terminator.
    EXPECT_EQ(v.alloc, 8u);
    vstr_add_byte(&v, '9');
    EXPECT_EQ(v.alloc, 32u); // ((9 + 16) & ~7) + 8
    // A cut that starts past the end changes nothing.
    vstr_cut_out_bytes(&v, 20, 3);
    EXPECT_EQ(std::string(v.buf, v.len), "123456789");
    // An insert position past the end is clamped to the length, so the blanks are appended at 9
    // and 10 and the returned pointer addresses the first of them.
    vstr_ins_blank_bytes(&v, 100, 2)[0] = 'x';
    EXPECT_EQ(v.len, 11u);
    vstr_cut_out_bytes(&v, 1, 3);
    EXPECT_EQ(std::string(v.buf, 3), "156");
    vstr_add_char(&v, 0x20ac);
    vstr_add_char(&v, 0x1f600);
    // The cut left 8 bytes, so the encoded characters start at offset 8: three UTF-8 bytes for
    // U+20AC and four for U+1F600.
    EXPECT_STREQ(vstr_null_terminated_str(&v) + 8, "\xe2\x82\xac\xf0\x9f\x98\x80");
    // Cutting more than the buffer holds empties it; the length must not wrap below zero.
    vstr_cut_tail_bytes(&v, 100);
    EXPECT_EQ(v.len, 0u);

    char fixed[4];
    vstr_t f;
    vstr_init_fixed_buf(&f, sizeof(fixed), fixed);
    // A fixed buffer cannot grow, so text that exceeds its 4 bytes raises RuntimeError.
    kt_obj_t exc = kt_test_catch([&] { vstr_add_str(&f, "too long"); });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_RuntimeError);
    // A length that would wrap the size is a MemoryError, not a small allocation.
    exc = kt_test_catch([&] { vstr_add_len(&v, SIZE_MAX - 2); });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
}
