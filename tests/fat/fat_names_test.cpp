// Names: short-name generation, numeric tails, invalid names, case-insensitive lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/fat/fat_test_util.h"

using namespace fattest;

namespace {

// Gives each test a volume of its own: gtest builds a new fixture for every test and every table
// row, and SetUp formats the disk before mounting it, since a mount needs a boot sector to read. A
// failed step in SetUp keeps the test body from running.
struct Fresh : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(format(&v.disk, FM_FAT | FM_SFD), FR_OK);
        ASSERT_EQ(v.mount(), FR_OK);
    }
    // The raw root-directory entries in use, in order.
    std::vector<std::string> root_entries() {
        std::vector<std::string> out;
        // Reads the device's bytes directly, so only what the library has already written out is
        // seen. A first byte of 0 ends the directory and 0xE5 marks a deleted entry, which is
        // skipped. Working from dirbase and n_rootdir suits only a FAT12/16 root, which is one
        // fixed run of 32-byte entries.
        for (UINT i = 0; i < v.fs.n_rootdir; i++) {
            const uint8_t *e = v.disk.data.data() + size_t(v.fs.dirbase) * 512 + i * 32;
            if (e[0] == 0) break;
            if (e[0] != 0xE5) out.emplace_back(reinterpret_cast<const char *>(e), 32);
        }
        return out;
    }
    Volume v{MemDisk(kDriveSectors)};
};

struct ShortNameCase {
    const char *name;
    // Space-padded name and extension without the dot, so README.TXT is "README  TXT". Each row
    // must supply all 11 bytes, because the test reads exactly that many.
    const char *sfn;  // 11 bytes as stored
    bool has_lfn;
    // Lower-case flags in byte 12 of the entry: 0x08 for the base and 0x10 for the extension. Thus
    // readme.txt has 0x18 and needs no long name.
    BYTE nt_case;
};

class ShortNames : public Fresh, public ::testing::WithParamInterface<ShortNameCase> {};

TEST_P(ShortNames, AreGeneratedAsStored) {
    const ShortNameCase c = GetParam();
    ASSERT_EQ(write_file(&v.fs, c.name, "x"), FR_OK);
    std::vector<std::string> ents = root_entries();
    ASSERT_FALSE(ents.empty());
    // Long-name entries are stored ahead of the short entry they belong to, so with one file on
    // the volume the last entry is the short one.
    const std::string &sfn = ents.back();
    EXPECT_EQ(sfn.substr(0, 11), std::string(c.sfn, 11)) << c.name;
    EXPECT_EQ(ents.size() > 1, c.has_lfn) << c.name;
    EXPECT_EQ(BYTE(sfn[12]), c.nt_case) << c.name;
    FILINFO fno;
    ASSERT_EQ(f_stat(&v.fs, c.name, &fno), FR_OK);
    // Trailing dots and spaces are not part of the stored name, so "trailing. . " is expected back
    // as "trailing".
    std::string shown = c.name;
    while (!shown.empty() && (shown.back() == '.' || shown.back() == ' ')) shown.pop_back();
    EXPECT_STREQ(fno.fname, shown.c_str()) << "listing keeps the name as given";
}

// Readme.TXT needs a long name because the flags cannot express a mixed-case base, yet gets no
// tail, as only case is lost. Dropped or replaced characters do bring a tail: a+b.txt becomes
// A_B~1, and archive.tar.gz loses its inner dot and is cut to ARCHIV~1 with extension GZ.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortNames,
    ::testing::Values(ShortNameCase{"readme.txt", "README  TXT", false, 0x18},
                      ShortNameCase{"README.TXT", "README  TXT", false, 0x00},
                      ShortNameCase{"Readme.TXT", "README  TXT", true, 0x00},
                      ShortNameCase{"notes.TXT", "NOTES   TXT", false, 0x08},
                      ShortNameCase{"Long File Name.txt", "LONGFI~1TXT", true, 0},
                      ShortNameCase{"a+b.txt", "A_B~1   TXT", true, 0},
                      ShortNameCase{".hidden", "HIDDEN~1   ", true, 0},
                      ShortNameCase{"archive.tar.gz", "ARCHIV~1GZ ", true, 0},
                      ShortNameCase{"extension.long", "EXTENS~1LON", true, 0},
                      ShortNameCase{"\xc3\xa9t\xc3\xa9.txt", "\x90T\x90     TXT", true, 0},
                      ShortNameCase{"trailing. . ", "TRAILING   ", false, 0x08},
                      ShortNameCase{"\xe5\x90\x8d.txt", "_~1     TXT", true, 0}));

// All twelve names reduce to the same six characters, SIMILA, once spaces go. Only tails ~1 and ~4
// are pinned; the others just have to differ.
TEST_F(Fresh, NumericTailsStayUniqueAndFsckAgrees) {
    std::set<std::string> sfns;
    for (int i = 0; i < 12; i++) {
        std::string name = "Similar long name " + std::to_string(i) + ".txt";
        ASSERT_EQ(write_file(&v.fs, name, std::to_string(i)), FR_OK) << name;
    }
    // Attribute 0x0F marks a long-name entry, so those are left out and only the short names are
    // counted.
    for (const std::string &e : root_entries())
        if (e[11] != 0x0F) sfns.insert(e.substr(0, 11));
    EXPECT_EQ(sfns.size(), 12u);
    EXPECT_TRUE(sfns.count("SIMILA~1TXT") && sfns.count("SIMILA~4TXT"));
    for (int i = 0; i < 12; i++) {
        std::string back;
        ASSERT_EQ(read_file(&v.fs, "similar LONG name " + std::to_string(i) + ".TXT", &back), FR_OK);
        EXPECT_EQ(back, std::to_string(i));
    }
    TempDir tmp;
    v.disk.save(tmp.path("i.img"));
    std::string report;
    EXPECT_TRUE(fsck_clean(tmp.path("i.img"), &report)) << report;
}

TEST_F(Fresh, InvalidNamesAreRefused) {
    std::string max_name(255, 'x'), too_long(256, 'x');
    // The limit of 255 counts UTF-16 units, not bytes: 253 + 2 = 255 fits although the string
    // takes 257 bytes in UTF-8, and one more "z" makes 256.
    std::string astral_max = std::string(253, 'y') + "\xf0\x9f\x98\x80";  // 253 + a surrogate pair
    // "\xc0\xaf" is an overlong UTF-8 form of a slash and must not decode to one. The literals
    // after \x01 and \x7f are split so that the hex escape does not swallow the "b". The last row
    // holds characters that a short name forbids but a long name allows.
    const std::pair<std::string, FRESULT> cases[] = {
        {"a\"b", FR_INVALID_NAME}, {"a*b", FR_INVALID_NAME}, {"a:b", FR_INVALID_NAME},
        {"a<b", FR_INVALID_NAME},  {"a>b", FR_INVALID_NAME}, {"a?b", FR_INVALID_NAME},
        {"a|b", FR_INVALID_NAME},  {"a\x01" "b", FR_INVALID_NAME}, {"a\x7f" "b", FR_INVALID_NAME},
        {"\xff\xfe", FR_INVALID_NAME}, {"\xc0\xaf", FR_INVALID_NAME}, {"...", FR_INVALID_NAME},
        {"", FR_INVALID_NAME},     {too_long, FR_INVALID_NAME}, {astral_max + "z", FR_INVALID_NAME},
        {max_name, FR_OK},         {astral_max, FR_OK},          {"a[b]c;d,e=f+g", FR_OK},
    };
    for (const auto &[name, want] : cases) {
        FIL f;
        EXPECT_EQ(f_open(&v.fs, &f, name.c_str(), FA_WRITE | FA_CREATE_NEW), want) << name;
        if (want == FR_OK) {
            f_close(&f);
            FILINFO fno;
            ASSERT_EQ(f_stat(&v.fs, name.c_str(), &fno), FR_OK);
            EXPECT_EQ(std::string(fno.fname), name);
        }
    }
}

TEST_F(Fresh, ShortNamesOutsideAsciiAreShownWhole) {
    const std::string e = "\xc3\xa9", E = "\xc3\x89";  // é, É: one byte each in the short name
    std::string name, want;
    // The short form takes 11 bytes on disk but 11 * 2 + 1 = 23 bytes as UTF-8, so altname needs
    // far more room than the usual 8.3 length.
    for (int i = 0; i < 8; i++) name += e, want += E;
    name += "." + e + e + e;
    want += "." + E + E + E;
    ASSERT_EQ(write_file(&v.fs, name, "x"), FR_OK);
    FILINFO fno;
    ASSERT_EQ(f_stat(&v.fs, want.c_str(), &fno), FR_OK) << "found by its short name";
    EXPECT_EQ(std::string(fno.altname), want);
    EXPECT_EQ(std::string(fno.fname), name);
}

TEST_F(Fresh, LookupIgnoresCaseAndKeepsIt) {
    ASSERT_EQ(f_mkdir(&v.fs, "/Some Dir"), FR_OK);
    ASSERT_EQ(write_file(&v.fs, "/some dir/MiXeD Name.Txt", "data"), FR_OK);
    // Besides case, the aliases cover backslashes, doubled separators and the generated short
    // name; all must lead to the one entry and report the name as it was created.
    for (const char *alias : {"/SOME DIR/mixed name.txt", "\\some DIR\\\\MIXED NAME.TXT", "//Some Dir/MIXEDN~1.TXT"}) {
        FILINFO fno;
        ASSERT_EQ(f_stat(&v.fs, alias, &fno), FR_OK) << alias;
        EXPECT_STREQ(fno.fname, "MiXeD Name.Txt");
        EXPECT_STREQ(fno.altname, "MIXEDN~1.TXT");
        EXPECT_EQ(fno.fsize, 4u);
    }
    EXPECT_EQ(write_file(&v.fs, "/SOME DIR/MIXED NAME.TXT", "x", FA_WRITE | FA_CREATE_NEW), FR_EXIST);
}

}  // namespace
