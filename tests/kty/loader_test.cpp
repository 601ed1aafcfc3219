// The loader: the header checks in their order (golden files), the constant and qstr tables,
// the scope flags from the prelude, and files that end early or carry damage anywhere.

#include <dirent.h>

#include <fstream>
#include <sstream>

#include "py/objstr.h"
#include "py/qstr.h"
#include "py/reader.h"
#include "tests/kty/kty_support.h"
#include "tests/support/ketch_test_vm.h"

namespace {

using Loader = KtyTest;

// Feeds the loader small files written as hex, golden files from a directory, and damaged copies
// of a compiled sample, then checks the exception text or the loaded tables. kty_exc_text turns a
// load's result into a string, where the empty string means that the module loaded. Hand-written
// files share a fixed frame from with_constant when a single constant is under test. Loads through
// a counting reader also check that the loader closes its input once, whether or not it raises.
const char *const INCOMPATIBLE = "ValueError: incompatible .kty file";

// Gives an empty string for a file that cannot be opened, which the golden test then reports as
// having no expect line.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string expected_outcome(const std::string &text) {
    const std::string key = "# expect: ";
    size_t at = text.find(key);
    // For "# expect: ok" at the start of the text, at is 0, the key has 10 characters and the
    // newline is at 12, leaving a length of 2. Without a newline the length is huge and substr
    // stops at the end of the text.
    return at == std::string::npos ? "" : text.substr(at + key.size(), text.find('\n', at) - at - key.size());
}

TEST_F(Loader, GoldenFilesGiveTheirOutcome) {
    const std::string dir = KTY_GOLDEN_DIR;
    DIR *d = opendir(dir.c_str());
    // Must stop the test here, since readdir cannot take a null directory.
    ASSERT_NE(d, nullptr);
    size_t n = 0;
    for (dirent *e; (e = readdir(d)) != nullptr;) {
        std::string name = e->d_name;
        // The size test comes first, because size() - 4 would wrap around for a shorter name such
        // as "." or "..".
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".hex") != 0) {
            continue;
        }
        std::string text = read_file(dir + "/" + name);
        std::string expect = expected_outcome(text);
        kty_module_t m;
        // The expect line needs no removal: kty_from_hex skips it as a comment.
        std::string got = kty_exc_text(kty_load_bytes(kty_from_hex(text), &m));
        if (expect == "ok") {
            EXPECT_EQ(got, "") << name;
            // A module that was refused leaves m without a context or code, so it must not be run.
            if (got.empty()) {
                EXPECT_EQ(kty_run(m), "") << name;
            }
        } else if (expect == "incompatible") {
            EXPECT_EQ(got, INCOMPATIBLE) << name;
        } else if (expect == "plain-ketch") {
            // Searched for rather than compared, so the message may say more after this text.
            EXPECT_NE(got.find("ValueError: .kty file is for plain Ketch"), std::string::npos) << name << ": " << got;
        } else if (expect == "native") {
            EXPECT_EQ(got, "ValueError: native code in .kty file is not supported") << name;
        } else {
            ADD_FAILURE() << name << ": no '# expect:' line";
        }
        ++n;
    }
    closedir(d);
    // Without this, a directory holding no .hex files would pass with nothing checked.
    EXPECT_GT(n, 0u);
}

// A module with one constant (hex bytes of its entry) and code that returns None.
std::string with_constant(const std::string &entry_hex) {
    // The counts say one qstr and one constant. 28 hex is 40, or 5 << 3, for the five bytes of
    // code after it, so a change to the code's length must change this byte too.
    return kty_from_hex("4c 06 03 1f 01 01 0f" + entry_hex + "28 00 02 00 51 63");
}

// An entry is a type byte, a length and the text: 07 02 2d 35 is an integer of two characters,
// "-5". Strings and bytes add a zero that the length leaves out, and a tuple gives its item count
// followed by whole entries. The twenty-digit integer is above 2^63, so it does not fit a signed
// 64-bit word.
TEST_F(Loader, ConstantsLoadAsTheirValues) {
    struct {
        const char *entry;
        const char *repr;
    } cases[] = {
        {"01", "None"},
        {"02", "False"},
        {"03", "True"},
        {"04", "Ellipsis"},
        {"05 05 68 65 6c 6c 6f 00", "'hello'"},
        {"06 03 61 00 62 00", "b'a\\x00b'"},
        {"07 02 2d 35", "-5"},
        {"07 14 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30", "12345678901234567890"},
        {"08 03 31 2e 35", "1.5"},
        {"09 04 32 2e 35 6a", "2.5j"},
        {"09 04 31 2b 32 6a", "(1+2j)"},
        {"0b 03 32 2e 35", "2.5"}, // an unknown type byte reads as a float
        {"0a 02 0a 02 07 01 31 07 01 32 05 01 61 00", "((1, 2), 'a')"},
        {"0a 00", "()"},
    };
    for (const auto &c : cases) {
        kty_module_t m;
        // Stops at a failed load, because obj_table could not be read after it.
        ASSERT_EQ(kty_exc_text(kty_load_bytes(with_constant(c.entry), &m)), "") << c.entry;
        EXPECT_EQ(kty_repr(m.context->constants.obj_table[0]), c.repr) << c.entry;
    }
}

TEST_F(Loader, EmptyBytesAreTheSharedConstant) {
    kty_module_t m;
    ASSERT_EQ(kty_exc_text(kty_load_bytes(with_constant("06 00 00"), &m)), "");
    // Compares the object itself, not its contents: a newly made empty bytes object would fail.
    EXPECT_EQ(m.context->constants.obj_table[0], kt_const_empty_bytes);
}

TEST_F(Loader, BadConstantTextsRaise) {
    struct {
        const char *entry;
        const char *error;
    } cases[] = {
        {"07 02 31 78", "ValueError"},         // "1x" is no integer
        {"08 01 7a", "ValueError"},            // "z" is no float
        {"05 02 ff fe 00", "Error"},           // not UTF-8
    };
    for (const auto &c : cases) {
        kty_module_t m;
        // If the load wrongly succeeds, got is empty and the search below fails.
        std::string got = kty_exc_text(kty_load_bytes(with_constant(c.entry), &m));
        EXPECT_NE(got.find(c.error), std::string::npos) << c.entry << ": " << got;
    }
}

TEST_F(Loader, TextQstrIsInternedAndStaticQstrIsItsNumber) {
    kty_module_t m;
    // Two qstrs and no constants. An even number announces text, 06 being 2 * 3 for the three
    // letters of abc, and an odd one names a static qstr, 0f being 2 * 7 + 1 for number 7.
    ASSERT_EQ(kty_exc_text(kty_load_bytes(kty_from_hex("4c 06 03 1f 02 00 06 61 62 63 00 0f 28 00 02 00 51 63"), &m)),
              "");
    EXPECT_EQ(m.context->constants.qstr_table[0], qstr_from_str("abc"));
    EXPECT_EQ(m.context->constants.qstr_table[1], (uint16_t)KT_QSTR__lt_module_gt_);
}

TEST_F(Loader, ScopeFlagsComeFromContinuationBytes) {
    // Signature 88 c0 40: two state slots; flag bit 0 (generator) in the first continuation
    // byte, flag bit 1 (double-star parameter) in the second, which the record does not keep.
    kty_module_t m;
    // The code block is now seven bytes long, hence 38 hex: 56, or 7 << 3.
    ASSERT_EQ(kty_exc_text(kty_load_bytes(kty_from_hex("4c 06 03 1f 01 00 0f 38 88 c0 40 02 00 51 63"), &m)), "");
    EXPECT_TRUE(m.rc->is_generator);
    // Shows that the second flag is not mistaken for the async mark.
    EXPECT_FALSE(m.rc->is_async);
}

// A reader over a string that counts its closes.
struct counting_reader_t {
    std::string data;
    // Index of the next byte to hand out; it stops at data.size(), however often the loader reads
    // on.
    size_t at = 0;
    int closes = 0;
};

// The callbacks capture nothing and reach the string through the data pointer, so *r must outlive
// the load. The loaded module is dropped; callers look at the exception and the close count.
kt_obj_t load_counting(counting_reader_t *r) {
    kt_reader_t reader;
    reader.data = r;
    reader.readbyte = [](void *d) {
        counting_reader_t *c = (counting_reader_t *)d;
        // The cast through uint8_t keeps bytes from 0x80 up from turning negative where char is
        // signed, so that they stay distinct from a negative end mark.
        return c->at < c->data.size() ? (int)(uint8_t)c->data[c->at++] : KT_READER_EOF;
    };
    reader.close = [](void *d) { ++((counting_reader_t *)d)->closes; };
    return kt_test_catch([&] {
        kt_compiled_module_t cm = {kty_new_context(), nullptr, 0, 0};
        kt_raw_code_load(&reader, &cm);
    });
}

// Mixes parameter kinds, closures, a generator, exception handling and many constant types, so
// that damage can land in many kinds of data. The bit test loads the file eight times for each
// byte, so a longer sample slows it down.
const char *const SAMPLE = "import sys\n"
                           "def f(a, b=2, *c, d, e=5, **g):\n"
                           "    x = [i * a for i in range(b)]\n"
                           "    def h():\n"
                           "        nonlocal x\n"
                           "        return x, 'text' * 3, b'\\x00', 1.25, 3j, 10 ** 20, (1, (2, None))\n"
                           "    return h\n"
                           "class C:\n"
                           "    def m(self):\n"
                           "        try:\n"
                           "            yield from range(3)\n"
                           "        finally:\n"
                           "            return super().m\n"
                           "with open('x') as w:\n"
                           "    for k in range(3):\n"
                           "        try:\n"
                           "            break\n"
                           "        except ValueError as e:\n"
                           "            continue\n";

TEST_F(Loader, EveryShortenedFileIsRefusedAndClosesItsReader) {
    std::string bytes = kty_write_bytes(kty_compile(SAMPLE));
    // Starts with the empty file and ends one byte short of the whole.
    for (size_t len = 0; len < bytes.size(); ++len) {
        counting_reader_t r;
        r.data = bytes.substr(0, len);
        EXPECT_EQ(kty_exc_text(load_counting(&r)), INCOMPATIBLE) << len;
        EXPECT_EQ(r.closes, 1) << len;
    }
    // The control case: the same bytes uncut must load, so the refusals above come from the cut.
    counting_reader_t whole;
    whole.data = bytes;
    EXPECT_EQ(load_counting(&whole), KT_OBJ_NULL);
    EXPECT_EQ(whole.closes, 1);
}

// Every single-bit change of a real file either loads into code that runs (to an end or an
// exception, within a bounded number of check points) or is refused with an exception.
TEST_F(Loader, EveryFlippedBitIsRefusedOrRunsSafely) {
    std::string bytes = kty_write_bytes(kty_compile(SAMPLE));
    size_t loaded = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy each time, so that exactly one bit differs from the real file.
            std::string damaged = bytes;
            damaged[i] = (char)(damaged[i] ^ (1 << bit));
            kty_module_t m;
            if (kty_load_bytes(damaged, &m) == KT_OBJ_NULL) {
                // The result is ignored, since either ending will do; what counts is that the
                // process survives. The limit is needed because a changed jump can loop forever.
                kty_run_bounded(m, 1000);
                ++loaded;
            }
        }
    }
    EXPECT_GT(loaded, 0u); // damage to names and constant texts still loads
}

} // namespace
