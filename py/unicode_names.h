// Character names for \N{...} escapes in string literals.
//
// The name table is generated at build time (tools/gen_unicode_names.py) and is large, so only
// the host tools carry it: a build without it reports the escape as a SyntaxError.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Returned by kt_unicode_name_lookup.
#define KT_UNICODE_NAME_UNKNOWN (-1)
#define KT_UNICODE_NAME_NO_TABLE (-2)

// The code point of the character with this name (any case, as in \N{em dash}), or one of
// the values above.
int32_t kt_unicode_name_lookup(const char *name, size_t len);

// Names that are a prefix and the code point in upper-case hex.
struct kt_unicode_name_range_t {
    const char *prefix;
    uint32_t first, last;
};

// The layout is described in tools/gen_unicode_names.py.
struct kt_unicode_name_tables_t {
    const uint8_t *words;
    size_t words_len;
    size_t n_words;
    const uint8_t *stream;
    size_t stream_len;
    const kt_unicode_name_range_t *ranges;
    size_t n_ranges;
};

extern const kt_unicode_name_tables_t kt_unicode_name_tables;
