// Compressed messages: the build's own messages, a fixture that reaches the corners of the code,
// and texts the compiler compresses itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "py/compressed.h"
#include "fixture_messages.generated.h"

extern const compressed_string kt_fixture_data[KT_FIXTURE_DATA_SIZE];
extern const kt_compressed_tables_t kt_fixture_build_tables;

namespace {

std::vector<unsigned> escapes_seen;

}  // namespace

// The fixture's interned strings; records which escapes the decoder followed.
const char *kt_fixture_qstr_text(uint16_t index) {
    escapes_seen.push_back(index);
    switch (index) {
        case 2: return "__dir__";
        case 1000: return "display";
        case 2047: return "topmost_interned";
        default: return "<unexpected escape>";
    }
}

namespace {

// Expands into a heap buffer of exactly decompress_length bytes, so that ASan sees any write
// past it.
std::string expand_with(const kt_compressed_tables_t *tables, const compressed_string *c) {
    size_t size = decompress_length(c);
    std::unique_ptr<char[]> buffer(new char[size]);
    memset(buffer.get(), 0x55, size);
    const char *text = tables ? kt_decompress_with_tables(tables, c, buffer.get()) : decompress(c, buffer.get());
    EXPECT_EQ(text, buffer.get());
    EXPECT_LT(strlen(text), size);
    return text;
}

std::string expand(const compressed_string *c) {
    return expand_with(nullptr, c);
}

std::string fixture_expand(const compressed_string *c) {
    return expand_with(&kt_fixture_build_tables, c);
}

// The longest prefix of `text` of at most `n` bytes that does not split a character.
std::string utf8_prefix(const std::string &text, size_t n) {
    if (n >= text.size()) return text;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) n--;
    return text.substr(0, n);
}

#if KETCH_COMPRESSED_MESSAGES
consteval bool every_index_entry_finds_itself() {
    for (const kt_compressed_index_entry &e : kt_compressed_index) {
        if (kt_compressed_lookup(e.text) != int32_t(e.offset)) return false;
    }
    return true;
}
static_assert(every_index_entry_finds_itself(), "the index must be sorted the way the lookup searches it");

TEST(CompressedMessages, EveryMessageOfTheTreeRoundTrips) {
    for (const kt_compressed_index_entry &e : kt_compressed_index) {
        EXPECT_EQ(expand(kt_compressed_data + e.offset), e.text);
    }
}
#endif

TEST(CompressedMessages, EveryFixtureMessageRoundTrips) {
    ASSERT_GT(sizeof(kt_fixture_index) / sizeof(kt_fixture_index[0]), 15u);
    for (const kt_compressed_index_entry &e : kt_fixture_index) {
        EXPECT_EQ(fixture_expand(kt_fixture_data + e.offset), e.text);
    }
}

TEST(CompressedMessages, LiteralsAreJoinedAndEscapesDecodedAsTheCompilerDoes) {
    bool found = false;
    for (const kt_compressed_index_entry &e : kt_fixture_index) found |= strcmp(e.text, "split across literals") == 0;
    EXPECT_TRUE(found);
}

const kt_compressed_index_entry &fixture_entry(const char *text) {
    for (const kt_compressed_index_entry &e : kt_fixture_index) {
        if (strcmp(e.text, text) == 0) return e;
    }
    ADD_FAILURE() << "no fixture message " << text;
    return kt_fixture_index[0];
}

TEST(CompressedMessages, EscapesReachTheLowestAndHighestInternedStrings) {
    struct {
        const char *text;
        unsigned index;
    } cases[] = {
        {"__dir__ takes the lowest escape", 2},
        {"the highest escape: topmost_interned", 2047},
        {"a display on a display", 1000},
    };
    for (const auto &c : cases) {
        escapes_seen.clear();
        EXPECT_EQ(fixture_expand(kt_fixture_data + fixture_entry(c.text).offset), c.text);
        EXPECT_NE(std::find(escapes_seen.begin(), escapes_seen.end(), c.index), escapes_seen.end()) << c.text;
    }
}

TEST(CompressedMessages, EmptyMessageReadsNoBits) {
    // One byte on the heap: reading a code byte would be out of bounds.
    std::unique_ptr<compressed_string[]> empty(new compressed_string[1]{0});
    EXPECT_EQ(fixture_expand(empty.get()), "");
    EXPECT_EQ(expand(empty.get()), "");
}

// A stored length shorter than the stream's text cuts the text there, never splitting a
// character or writing past the buffer, even inside a dictionary word or an escape.
TEST(CompressedMessages, OutputIsBoundedByTheStoredLength) {
    for (const kt_compressed_index_entry &e : kt_fixture_index) {
        std::string full = e.text;
        const compressed_string *stored = kt_fixture_data + e.offset;
        size_t stored_bytes = std::min<size_t>(KT_FIXTURE_DATA_SIZE - e.offset, 1 + 3 * full.size());
        for (size_t n = 0; n < full.size(); n++) {
            // Room for the most a stream of n symbols can read.
            std::vector<compressed_string> copy(stored, stored + stored_bytes);
            copy.resize(std::max<size_t>(copy.size(), 1 + 3 * n));
            copy[0] = compressed_string(n);
            EXPECT_EQ(fixture_expand(copy.data()), utf8_prefix(full, n)) << full << " cut at " << n;
        }
    }
}

// Texts the collector never sees (like these, in a test) are compressed by the compiler with
// the build's tables; they must work in static tables too.
const compressed_string *const static_messages[] = {
    KT_ERROR_TEXT("unsupported operand " "types"),
    KT_ERROR_TEXT(""),
    KT_ERROR_TEXT("Tab\tnew line\n~{|}`^_[]\\@?>=<;:/.-,+*)('&%$#\"! 0123456789"),
};

TEST(CompressedMessages, MarkerWorksInStaticTablesForTextsTheCollectorDidNotSee) {
    EXPECT_EQ(expand(static_messages[0]), "unsupported operand types");
    EXPECT_EQ(expand(static_messages[1]), "");
    EXPECT_EQ(expand(static_messages[2]), "Tab\tnew line\n~{|}`^_[]\\@?>=<;:/.-,+*)('&%$#\"! 0123456789");
}

}  // namespace
