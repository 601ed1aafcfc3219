// Messages of the firmware (exception texts, console messages) are stored compressed in flash
// and expanded only at the moment they are printed or raised.
//
// Write every message as KT_ERROR_TEXT("...") (adjacent literals are joined). The marker yields
// a `const compressed_string *` and is a constant expression, so it works in static tables and
// at any optimisation level. The build collects the marked texts of the tree, chooses the code
// tables and compresses each text once; a marked text the collector did not see (a test file,
// a text built by a macro) is compressed right here by the compiler with the same tables, so
// it still works, only a little longer.
//
// Build switch KETCH_COMPRESSED_MESSAGES (set by the ketch_leaf target's usage requirements):
// 0 or undefined stores plain texts behind the same interface.
#pragma once

#include <cstddef>
#include <cstdint>

// A length byte (bytes of the expanded text, without its NUL), then the code bit stream.
typedef uint8_t compressed_string;

#ifndef KETCH_COMPRESSED_MESSAGES
#define KETCH_COMPRESSED_MESSAGES 0
#endif

// The largest expanded message, without its NUL.
#define KT_COMPRESSED_MAX_LENGTH 255

// The text of a built-in interned string, for the interned-string escape of the code. The
// interned-string module defines it; `index` is below 2048.
const char *kt_compressed_qstr_text(uint16_t index);

// The decoding tables. The build's own set lives in the generated header; tests may decode with
// other sets.
typedef struct kt_compressed_tables {
    uint8_t table_count;
    uint8_t class_map[7];          // context class of the previous byte -> code table
    const uint8_t *lengths;        // 13 per table: number of codes of 1..13 bits
    const uint16_t *values_offset; // per table: start of its symbols in `values`
    const uint8_t *values;         // symbols in canonical code order
    uint8_t wlencount_size;
    const uint8_t *wlencount;      // dictionary words per length, from length 2
    const char *words;             // dictionary words, grouped by length
    uint16_t qstr_count;           // escapes to interned strings at or above this are ignored
    const char *(*qstr_text)(uint16_t index);
} kt_compressed_tables_t;

// Symbols of the code.
enum {
    KT_COMPRESSED_ESCAPE = 1,       // followed by an 11-bit interned-string number
    KT_COMPRESSED_WORD_FIRST = 128, // dictionary word 0
    KT_COMPRESSED_WORD_LAST = 225,  // dictionary word 97
    KT_COMPRESSED_ESCAPE_BITS = 11,
    KT_COMPRESSED_MAX_CODE_BITS = 13,
};

// Expands `compressed` with `tables` into `buffer` (decompress_length bytes). The output never
// passes the stored length, whatever the bit stream holds, and nothing is allocated.
const char *kt_decompress_with_tables(const kt_compressed_tables_t *tables, const compressed_string *compressed,
                                      char *buffer);

// The class of the byte before a code word selects its code table: 0 at the start or after a
// space, 1 lower case, 2 upper case, 3 digit, 4 other, 5 '%', 6 part of a multi-byte character.
constexpr int kt_compressed_context_class(int previous) {
    if (previous < 0 || previous == ' ') return 0;
    if (previous >= 'a' && previous <= 'z') return 1;
    if (previous >= 'A' && previous <= 'Z') return 2;
    if (previous >= '0' && previous <= '9') return 3;
    if (previous == '%') return 5;
    if (previous & 0x80) return 6;
    return 4;
}

// ---- The marker ----

// A string literal as a template argument, so that each message gets its own constant storage.
template <size_t N>
struct kt_message_literal {
    char text[N];
    consteval kt_message_literal(const char (&s)[N]) {
        for (size_t i = 0; i < N; i++) text[i] = s[i];
    }
};

template <size_t N>
struct kt_message_bytes {
    compressed_string bytes[N];
};

// Not constexpr: a message that reaches one of these fails to compile, naming the fault.
void kt_error_text_longer_than_255_bytes();
void kt_error_text_has_a_character_the_message_tables_cannot_encode();
void kt_error_text_has_a_nul_character();

// The generated index of the build's messages: each text and the offset of its stored form.
struct kt_compressed_index_entry {
    const char *text;
    uint32_t offset;
};

#if KETCH_COMPRESSED_MESSAGES

#include "genhdr/compressed_messages.generated.h"

extern const compressed_string kt_compressed_data[KT_COMPRESSED_DATA_SIZE];
extern const kt_compressed_tables_t kt_compressed_build_tables;

inline namespace kt_huffman_messages {
inline size_t decompress_length(const compressed_string *compressed) {
    return size_t(compressed[0]) + 1;
}
inline const char *decompress(const compressed_string *compressed, char *buffer) {
    return kt_decompress_with_tables(&kt_compressed_build_tables, compressed, buffer);
}
}  // namespace kt_huffman_messages

consteval int kt_compressed_text_compare(const char *a, const char *b) {
    for (;; a++, b++) {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// Offset of `text` in the build's compressed data, or -1 when the collector did not see it.
consteval int32_t kt_compressed_lookup(const char *text) {
    size_t low = 0, high = sizeof(kt_compressed_index) / sizeof(kt_compressed_index[0]);
    while (low < high) {
        size_t mid = (low + high) / 2;
        int c = kt_compressed_text_compare(kt_compressed_index[mid].text, text);
        if (c == 0) return int32_t(kt_compressed_index[mid].offset);
        if (c < 0) low = mid + 1;
        else high = mid;
    }
    return -1;
}

// Canonical code of `symbol` in `table`: {code, bits}, bits 0 when the table lacks it.
struct kt_compressed_code {
    uint32_t code;
    int bits;
};
constexpr kt_compressed_code kt_compressed_code_of(int table, int symbol) {
    const uint8_t *counts = kt_compressed_generated_lengths + table * KT_COMPRESSED_MAX_CODE_BITS;
    const uint8_t *values = kt_compressed_generated_values + kt_compressed_generated_values_offset[table];
    uint32_t code = 0;
    size_t index = 0;
    for (int bits = 1; bits <= KT_COMPRESSED_MAX_CODE_BITS; bits++) {
        for (int i = 0; i < counts[bits - 1]; i++, index++, code++) {
            if (values[index] == symbol) return {code, bits};
        }
        code <<= 1;
    }
    return {0, 0};
}

// The text compressed character by character (no dictionary words, no escapes).
template <kt_message_literal S>
consteval auto kt_compressed_encode_inline() {
    constexpr size_t length = sizeof(S.text) - 1;
    kt_message_bytes<1 + (length * KT_COMPRESSED_MAX_CODE_BITS + 7) / 8> out{};
    if (length > KT_COMPRESSED_MAX_LENGTH) kt_error_text_longer_than_255_bytes();
    out.bytes[0] = compressed_string(length);
    size_t bit = 8;
    int previous = -1;
    for (size_t i = 0; i < length;) {
        unsigned char c = (unsigned char)S.text[i];
        int symbol = c, used = 1;
        if (c >= 0xC0 && i + 1 < length) {  // a two-byte UTF-8 sequence stands for its code point
            symbol = ((c & 0x1F) << 6) | ((unsigned char)S.text[i + 1] & 0x3F);
            used = 2;
        }
        kt_compressed_code code = kt_compressed_code_of(kt_compressed_generated_class_map[kt_compressed_context_class(previous)], symbol);
        bool encodable = symbol > KT_COMPRESSED_ESCAPE && symbol <= 0xFF &&
                         !(symbol >= KT_COMPRESSED_WORD_FIRST && symbol <= KT_COMPRESSED_WORD_LAST) && code.bits > 0;
        if (!encodable) kt_error_text_has_a_character_the_message_tables_cannot_encode();
        for (int b = code.bits - 1; b >= 0; b--, bit++) {
            if ((code.code >> b) & 1) out.bytes[bit / 8] |= compressed_string(0x80 >> (bit % 8));
        }
        previous = (unsigned char)S.text[i + used - 1];
        i += used;
    }
    return out;
}

template <kt_message_literal S>
consteval auto kt_encode_message() {
    return kt_compressed_encode_inline<S>();
}

#else  // plain texts: a length byte, the text, its NUL

inline namespace kt_plain_messages {
inline size_t decompress_length(const compressed_string *compressed) {
    return size_t(compressed[0]) + 1;
}
inline const char *decompress(const compressed_string *compressed, char *buffer) {
    size_t length = compressed[0];
    for (size_t i = 0; i < length; i++) buffer[i] = char(compressed[1 + i]);
    buffer[length] = '\0';
    return buffer;
}
}  // namespace kt_plain_messages

template <kt_message_literal S>
consteval auto kt_encode_message() {
    constexpr size_t length = sizeof(S.text) - 1;
    kt_message_bytes<length + 2> out{};
    if (length > KT_COMPRESSED_MAX_LENGTH) kt_error_text_longer_than_255_bytes();
    out.bytes[0] = compressed_string(length);
    for (size_t i = 0; i <= length; i++) out.bytes[1 + i] = compressed_string(S.text[i]);
    return out;
}

consteval int32_t kt_compressed_lookup(const char *) {
    return -1;
}
extern const compressed_string kt_compressed_data[];

#endif

// A message's own storage, for texts that are not in the build's compressed data.
template <kt_message_literal S>
struct kt_message_storage {
    static constexpr auto data = kt_encode_message<S>();
};

template <kt_message_literal S>
consteval const compressed_string *kt_message_pointer() {
    for (size_t i = 0; i + 1 < sizeof(S.text); i++) {
        if (S.text[i] == '\0') kt_error_text_has_a_nul_character();
    }
    constexpr int32_t offset = kt_compressed_lookup(S.text);
    if constexpr (offset >= 0) {
        return kt_compressed_data + offset;
    } else {
        return kt_message_storage<S>::data.bytes;
    }
}

#define KT_ERROR_TEXT(text) (kt_message_pointer<text>())
