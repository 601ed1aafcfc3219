// StringIO and BytesIO through their methods: borrowing until the first write, gaps filled
// with zeros, seeking rules, closing, and line iteration.

#include "py/objarray.h"
#include "py/objstr.h"
#include "py/objlist.h"
#include "py/objstringio.h"
#include "py/vstr.h"
#include "tests/numstr/numstr_support.h"

namespace {

using StringIO = NumStr;

// Drives the in-memory text and byte streams through the methods a script would call and checks
// what comes back as printed text. Each test builds a stream with one of these two constructors,
// calls methods by name, and compares the repr of the result; where a raise is possible, outcome
// gives an exclamation mark and the exception's type instead. The position is shared by reading,
// writing and seeking, so the calls within a test depend on their order.
kt_obj_t stringio(std::initializer_list<kt_obj_t> args) { return call_type(&kt_type_stringio, args); }
kt_obj_t bytesio(std::initializer_list<kt_obj_t> args) { return call_type(&kt_type_bytesio, args); }

TEST_F(StringIO, InitialTextIsBorrowedUntilTheFirstWrite) {
    kt_obj_t initial = S("abc");
    kt_obj_t s = stringio({initial});
    kt_obj_stringio_t *o = (kt_obj_stringio_t *)KT_OBJ_TO_PTR(s);
    size_t len;
    // Equal addresses, not just equal text, show that nothing was copied.
    EXPECT_EQ((const char *)o->vstr->buf, kt_obj_str_get_data(initial, &len));
    EXPECT_EQ(o->ref_obj, initial);
    EXPECT_EQ(repr(call(s, "read", {I(2)})), "'ab'");
    // Position 5 lies two past the end of the three bytes, and seeking there adds nothing yet; the
    // write that follows fills the gap.
    call(s, "seek", {I(5)});
    // The count is in bytes: z is one and the accented letter two, so the position ends at 5 + 3 =
    // 8.
    EXPECT_EQ(repr(call(s, "write", {S("z\xc3\xa9")})), "3");
    EXPECT_EQ(o->ref_obj, KT_OBJ_NULL);
    EXPECT_EQ(repr(call(s, "getvalue", {})), "'abc\\x00\\x00z\xc3\xa9'");
    EXPECT_EQ(repr(initial), "'abc'"); // the borrowed text is untouched
    EXPECT_EQ(repr(call(s, "tell", {})), "8");
}

TEST_F(StringIO, ReadsLinesAndCodePoints) {
    kt_obj_t s = stringio({S("\xc3\xa9x\nline two\nend")});
    // A text read counts code points, so one unit here takes both bytes of the accented letter.
    EXPECT_EQ(repr(call(s, "read", {I(1)})), "'\xc3\xa9'");
    EXPECT_EQ(repr(call(s, "readline", {})), "'x\\n'");
    EXPECT_EQ(repr(call(s, "readline", {})), "'line two\\n'");
    EXPECT_EQ(repr(call(s, "read", {})), "'end'");
    EXPECT_EQ(repr(call(s, "readline", {})), "''");
}

TEST_F(StringIO, IteratesByLines) {
    kt_obj_t s = stringio({S("one\ntwo\n\nlast")});
    // An empty line still yields its newline, and a last line without one is not lost.
    EXPECT_EQ(outcome([&] { return list_of(s); }), "['one\\n', 'two\\n', '\\n', 'last']");
}

TEST_F(StringIO, BytesIOIsBinaryAndCopiesOtherBuffers) {
    kt_obj_t b = bytesio({});
    call(b, "write", {B("\x01\x02")});
    call(b, "write", {call_type(&kt_type_bytearray, {B("A")})}); // any readable buffer but text
    EXPECT_EQ(outcome([&] { return call(b, "write", {S("x")}); }), "!TypeError");
    EXPECT_EQ(outcome([&] { return call(stringio({}), "write", {B("x")}); }), "!TypeError");
    EXPECT_EQ(repr(call(b, "getvalue", {})), "b'\\x01\\x02A'");
    call(b, "seek", {I(0)});
    EXPECT_EQ(repr(call(b, "read", {})), "b'\\x01\\x02A'");
    // An integer argument is room to reserve, not content, so the stream starts empty.
    kt_obj_t preallocated = bytesio({I(64)});
    EXPECT_EQ(repr(call(preallocated, "getvalue", {})), "b''");
    // Searching backwards from index 0 can only match at the start, which tests the prefix and
    // leaves the varying address out.
    EXPECT_EQ(str(b).rfind("<io.BytesIO 0x", 0), 0u);
    EXPECT_EQ(str(stringio({})).rfind("<io.StringIO 0x", 0), 0u);
}

TEST_F(StringIO, SeekingClampsBelowTheStartAndRefusesOverflow) {
    kt_obj_t b = bytesio({B("abcdef")});
    EXPECT_EQ(repr(call(b, "seek", {I(-2), I(2)})), "4");
    // The position is 4, and 4 - 100 falls below the start, so it becomes 0.
    EXPECT_EQ(repr(call(b, "seek", {I(-100), I(1)})), "0");
    EXPECT_EQ(repr(call(b, "seek", {I(3), I(1)})), "3");
    // From the start a negative offset is the caller's mistake, as is a whence past 2.
    EXPECT_EQ(outcome([&] { return call(b, "seek", {I(-1)}); }), "!ValueError");
    EXPECT_EQ(outcome([&] { return call(b, "seek", {I(0), I(3)}); }), "!ValueError");
    // Six bytes plus 2147483647: positions far past the end are accepted without growing the
    // buffer.
    EXPECT_EQ(repr(call(b, "seek", {I(0x7fffffff), I(2)})), "2147483653");
    EXPECT_EQ(outcome([&] { return call(b, "seek", {I(0x7fffffff), I(1)}); }), "!OSError"); // past the word
    // 2147483653 + 2147483632 = 4294967285, which also shows that the refused seek left the
    // position alone. Sixteen more would pass 4294967295.
    EXPECT_EQ(repr(call(b, "seek", {I(0x7ffffff0), I(1)})), "4294967285");
    kt_obj_t sixteen = B("sixteen bytes..."); // made out here: no string may live where a raise passes
    EXPECT_EQ(outcome([&] { return call(b, "write", {sixteen}); }), "!OSError"); // its end would pass it
    EXPECT_EQ(repr(call(b, "getvalue", {})), "b'abcdef'");
}

TEST_F(StringIO, TextMovesFromHereOrTheEndByZeroOnly) {
    kt_obj_t s = stringio({S("abcdef")});
    EXPECT_EQ(repr(call(s, "seek", {I(0), I(2)})), "6");
    EXPECT_EQ(repr(call(s, "seek", {I(0), I(1)})), "6");
    // The same arguments are accepted on a byte stream; text refuses a nonzero offset from the
    // end.
    EXPECT_EQ(outcome([&] { return call(s, "seek", {I(-2), I(2)}); }), "!OSError");
    EXPECT_EQ(outcome([&] { return call(s, "seek", {I(-1)}); }), "!ValueError");
}

TEST_F(StringIO, EveryOperationOnAClosedStreamRaisesValueError) {
    kt_obj_t s = stringio({S("abc")});
    EXPECT_EQ(call(s, "__enter__", {}), s);
    call(s, "__exit__", {kt_const_none, kt_const_none, kt_const_none});
    // These three need no arguments; write needs one and is tried separately below.
    for (const char *m : {"read", "getvalue", "tell"}) {
        kt_obj_t exc;
        call(s, m, {}, &exc);
        ASSERT_NE(exc, KT_OBJ_NULL) << m;
        EXPECT_STREQ(kt_obj_get_type_str(exc), "ValueError") << m;
    }
    kt_obj_t exc;
    call(s, "write", {S("x")}, &exc);
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_STREQ(kt_obj_get_type_str(exc), "ValueError");
    call(s, "close", {}); // closing twice is harmless
}

} // namespace
