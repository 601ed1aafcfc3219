// Looks up the character names of \N{...} escapes in the generated table.
#include "py/unicode_names.h"

#include <string.h>

namespace {

// Limits the generator checks every name against.
constexpr size_t MAX_NAME_LEN = 128;
constexpr size_t MAX_WORDS = 32;

// Hangul syllable names are composed from the names of their parts.
constexpr const char *HANGUL_L[] = {"G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
                                    "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
constexpr const char *HANGUL_V[] = {"A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE",
                                    "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
constexpr const char *HANGUL_T[] = {"", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT",
                                    "LP", "LH", "M", "B", "BS", "S", "SS", "NG", "J", "C", "K", "T", "P", "H"};
constexpr uint32_t HANGUL_FIRST = 0xAC00;
constexpr char HANGUL_PREFIX[] = "HANGUL SYLLABLE ";
constexpr char UNIFIED_PREFIX[] = "CJK UNIFIED IDEOGRAPH-";

bool starts_with(const char *s, size_t len, const char *prefix, size_t prefix_len) {
    return len >= prefix_len && memcmp(s, prefix, prefix_len) == 0;
}

// The longest part that starts the text (the first of equal ones), or -1.
template <size_t N>
int longest_part(const char *const (&parts)[N], const char **s, const char *end) {
    int best = -1;
    size_t best_len = 0;
    for (size_t i = 0; i < N; ++i) {
        size_t n = strlen(parts[i]);
        if ((best < 0 || n > best_len) && n <= (size_t)(end - *s) && memcmp(*s, parts[i], n) == 0) {
            best = (int)i;
            best_len = n;
        }
    }
    *s += best_len;
    return best;
}

// Hangul syllables, upper case only (as CPython matches them).
int32_t hangul(const char *name, size_t len) {
    const char *s = name + sizeof(HANGUL_PREFIX) - 1, *end = name + len;
    int l = longest_part(HANGUL_L, &s, end);
    int v = longest_part(HANGUL_V, &s, end);
    int t = longest_part(HANGUL_T, &s, end);
    if (l < 0 || v < 0 || t < 0 || s != end) {
        return KT_UNICODE_NAME_UNKNOWN;
    }
    return (int32_t)(HANGUL_FIRST + ((uint32_t)l * 21 + (uint32_t)v) * 28 + (uint32_t)t);
}

// Upper-case hex digits, as many as given; -1 if any is not one.
int32_t parse_hex(const char *s, size_t n) {
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            v = v * 16 + (c - '0');
        } else if (c >= 'A' && c <= 'F') {
            v = v * 16 + (c - 'A' + 10);
        } else {
            return -1;
        }
    }
    return v;
}

bool in_range(const kt_unicode_name_range_t &r, int32_t cp) {
    return cp >= 0 && (uint32_t)cp >= r.first && (uint32_t)cp <= r.last;
}

// Unified ideographs are matched as written with four or five digits; the other ranges stand
// for table names, so only the canonical spelling (four digits at least) in any case names one.
int32_t ranges(const char *name, const char *upper, size_t len) {
    const kt_unicode_name_tables_t &t = kt_unicode_name_tables;
    for (size_t i = 0; i < t.n_ranges; ++i) {
        const kt_unicode_name_range_t &r = t.ranges[i];
        size_t n = strlen(r.prefix);
        bool unified = strcmp(r.prefix, UNIFIED_PREFIX) == 0;
        const char *s = unified ? name : upper;
        if (!starts_with(s, len, r.prefix, n)) {
            continue;
        }
        size_t digits = len - n;
        int32_t cp = digits >= 4 && digits <= 6 ? parse_hex(s + n, digits) : -1;
        bool spelled = unified ? digits <= 5 : (digits == 4 || s[n] != '0');
        if (spelled && in_range(r, cp)) {
            return cp;
        }
    }
    return KT_UNICODE_NAME_UNKNOWN;
}

// The number of a word in the lexicon, or -1.
int32_t word_number(const char *w, size_t n) {
    const kt_unicode_name_tables_t &t = kt_unicode_name_tables;
    const uint8_t *p = t.words, *end = t.words + t.words_len;
    for (int32_t number = 0; p < end; ++number) {
        const uint8_t *start = p;
        while ((*p & 0x80) == 0) {
            ++p;
        }
        size_t word_len = (size_t)(p - start) + 1;
        if (word_len == n && memcmp(start, w, n - 1) == 0 && (uint8_t)w[n - 1] == (*p & 0x7F)) {
            return number;
        }
        ++p;
    }
    return -1;
}

int32_t table(const char *upper, size_t len) {
    uint16_t wanted[MAX_WORDS];
    size_t n_wanted = 0;
    for (size_t i = 0; i < len;) {
        size_t j = i;
        while (j < len && upper[j] != ' ') {
            ++j;
        }
        int32_t number = j > i && n_wanted < MAX_WORDS ? word_number(upper + i, j - i) : -1;
        if (number < 0 || (j + 1 == len)) {
            return KT_UNICODE_NAME_UNKNOWN; // an unknown word, or a space at either end or doubled
        }
        wanted[n_wanted++] = (uint16_t)number;
        i = j + 1;
    }
    const kt_unicode_name_tables_t &t = kt_unicode_name_tables;
    uint16_t words[MAX_WORDS];
    size_t n_words = 0;
    int32_t cp = -1;
    for (const uint8_t *p = t.stream, *end = t.stream + t.stream_len; p < end;) {
        uint8_t head = *p++;
        uint32_t step = 1, shared = head >> 4, added = head & 0x0F;
        if (head == 0xFF) {
            step = 0;
            uint8_t b;
            do {
                b = *p++;
                step = step << 7 | (b & 0x7F);
            } while (b & 0x80);
            shared = *p++;
            added = *p++;
        }
        n_words = shared;
        for (uint32_t k = 0; k < added; ++k) {
            uint16_t number = *p++;
            if (number & 0x80) {
                number = (uint16_t)((number & 0x7F) << 8 | *p++);
            }
            words[n_words++] = number;
        }
        cp += (int32_t)step;
        if (n_words == n_wanted && memcmp(words, wanted, n_words * sizeof(words[0])) == 0) {
            return cp;
        }
    }
    return KT_UNICODE_NAME_UNKNOWN;
}

} // namespace

int32_t kt_unicode_name_lookup(const char *name, size_t len) {
    if (len == 0 || len > MAX_NAME_LEN) {
        return KT_UNICODE_NAME_UNKNOWN;
    }
    if (starts_with(name, len, HANGUL_PREFIX, sizeof(HANGUL_PREFIX) - 1)) {
        return hangul(name, len);
    }
    char upper[MAX_NAME_LEN];
    for (size_t i = 0; i < len; ++i) {
        char c = name[i];
        upper[i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    int32_t cp = ranges(name, upper, len);
    return cp >= 0 ? cp : table(upper, len);
}
