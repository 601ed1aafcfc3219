// The settings scanner: finds a key's line, reads its value, and the typed readings of values.

#include "supervisor/shared/settings_scan.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "py/parsefloat.h"

namespace {

// Scans settings text byte by byte for a key and collects its value, then offers separate readings
// of that text as bool, int or float. settings_scan walks the lines; once key and equals sign
// match, quoted_value or unquoted_value consumes the rest and feeds the collector. Bytes cannot be
// pushed back, so helpers pass on the byte they stopped at, and callers must know whether a
// newline has already been consumed. A zero byte counts as the end throughout.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

int next_byte(settings_source_t *source) { return source->read_byte(source->data); }

// The byte returned has already been consumed, so the caller has to deal with it, a newline
// included.
int skip_blanks(settings_source_t *source) {
    int c;
    do {
        c = next_byte(source);
    } while (is_blank(c));
    return c;
}

// This consumes the newline as well. Calling it after the newline was read would swallow the
// following line, hence the tests in settings_scan.
void skip_line(settings_source_t *source) {
    int c;
    do {
        c = next_byte(source);
    } while (c != '\n' && c != 0);
}

void collect_byte(settings_collector_t *out, uint8_t b) {
    if (out->vstr != nullptr) {
        vstr_add_byte(out->vstr, b);
        return;
    }
    // Past the capacity only the count grows, which is how settings_get_buf_terminated notices a
    // value that is too long.
    if (out->length < out->capacity) {
        out->fixed[out->length] = (char)b;
    }
    out->length++;
}

// Takes code points below 0x110000, which unicode_escape checks, and returns the number of bytes
// written. U+20AC falls in the three-byte range and becomes e2 82 ac.
size_t utf8_encode(uint32_t cp, char *bytes) {
    if (cp < 0x80) {
        bytes[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        bytes[0] = (char)(0xc0 | (cp >> 6));
        bytes[1] = (char)(0x80 | (cp & 0x3f));
        return 2;
    }
    if (cp < 0x10000) {
        bytes[0] = (char)(0xe0 | (cp >> 12));
        bytes[1] = (char)(0x80 | ((cp >> 6) & 0x3f));
        bytes[2] = (char)(0x80 | (cp & 0x3f));
        return 3;
    }
    bytes[0] = (char)(0xf0 | (cp >> 18));
    bytes[1] = (char)(0x80 | ((cp >> 12) & 0x3f));
    bytes[2] = (char)(0x80 | ((cp >> 6) & 0x3f));
    bytes[3] = (char)(0x80 | (cp & 0x3f));
    return 4;
}

// A whole character is stored or none of it.
void collect_char(settings_collector_t *out, uint32_t cp) {
    char bytes[4];
    size_t n = utf8_encode(cp, bytes);
    if (out->vstr != nullptr) {
        vstr_add_strn(out->vstr, bytes, n);
        return;
    }
    // The strict comparison keeps a byte free for the terminator: with capacity 8 and length 5, a
    // three-byte character is counted but not stored.
    if (out->length + n < out->capacity) {
        memcpy(out->fixed + out->length, bytes, n);
    }
    out->length += n;
}

void uncollect(settings_collector_t *out, size_t n) {
    if (out->vstr != nullptr) {
        vstr_cut_tail_bytes(out->vstr, n);
    } else {
        // Only the count goes back; the bytes stay in the buffer, and the terminator is later
        // written at the reduced length.
        out->length -= n;
    }
}

// \u and \U: exactly that many characters, read as one number in base 16 (leading white
// space, a sign and 0x are allowed, as the standard conversion has them).
settings_err_t unicode_escape(settings_source_t *source, size_t digits, settings_collector_t *out) {
    // Room for the eight characters of \U and a terminator.
    char text[9];
    for (size_t i = 0; i < digits; i++) {
        text[i] = (char)next_byte(source);
    }
    text[digits] = 0;
    char *end = nullptr;
    unsigned long cp = strtoul(text, &end, 16);
    if (end != text + digits) {
        return SETTINGS_ERR_BAD_VALUE;
    }
    if (cp >= 0x110000) {
        return SETTINGS_ERR_UNICODE;
    }
    collect_char(out, (uint32_t)cp);
    return SETTINGS_OK;
}

uint8_t simple_escape(int c) {
    switch (c) {
        case 'b':
            return 8;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        default:
            // An escaped character without a meaning of its own stands for itself, so \q gives q.
            return (uint8_t)c; // \" and \\ among them
    }
}

settings_err_t quoted_value(settings_source_t *source, settings_collector_t *out) {
    for (;;) {
        int c = next_byte(source);
        if (c == '\n' || c == 0) {
            return SETTINGS_ERR_BAD_VALUE; // unterminated
        }
        if (c == '"') {
            // After the closing quote only blanks and a comment may follow; anything else makes
            // the whole value bad.
            c = skip_blanks(source);
            if (c == '\n' || c == 0) {
                return SETTINGS_OK;
            }
            if (c == '#') {
                skip_line(source);
                return SETTINGS_OK;
            }
            return SETTINGS_ERR_BAD_VALUE;
        }
        if (c == '\\') {
            c = next_byte(source);
            if (c == '\n' || c == 0) {
                return SETTINGS_ERR_BAD_VALUE;
            }
            if (c == 'u' || c == 'U') {
                settings_err_t err = unicode_escape(source, c == 'u' ? 4 : 8, out);
                if (err != SETTINGS_OK) {
                    return err;
                }
                continue;
            }
            collect_byte(out, simple_escape(c));
            continue;
        }
        collect_byte(out, (uint8_t)c);
    }
}

// Up to the end of the line or a comment, without trailing blanks; inner blanks stay.
settings_err_t unquoted_value(settings_source_t *source, int c, settings_collector_t *out) {
    if (c == '\n' || c == 0) {
        return SETTINGS_ERR_BAD_VALUE; // empty
    }
    // Blanks are collected at once because they may turn out to be inner ones; this counts the
    // current run so that it can be taken back. For "a b  # x" five bytes are collected and two
    // removed, leaving "a b". CR is counted too, so CR LF line ends leave nothing behind.
    size_t trailing = 0;
    for (;; c = next_byte(source)) {
        if (c == '\n' || c == 0) {
            uncollect(out, trailing);
            return SETTINGS_OK;
        }
        if (c == '#') {
            uncollect(out, trailing);
            skip_line(source);
            return SETTINGS_OK;
        }
        collect_byte(out, (uint8_t)c);
        trailing = (c == ' ' || c == '\t' || c == '\r') ? trailing + 1 : 0;
    }
}

// Reads the key's bytes after its first; false at the first difference (that byte in *c).
bool match_key(settings_source_t *source, const char *key, int *c) {
    for (const char *k = key; *k != 0; k++) {
        // The source yields 0 to 255, so the key's byte is made unsigned to compare equal from
        // 0x80 up.
        if (*c != (uint8_t)*k) {
            return false;
        }
        *c = next_byte(source);
    }
    return true;
}

} // namespace

settings_err_t settings_scan(settings_source_t *source, const char *key, settings_collector_t *out, bool *quoted) {
    for (;;) {
        if (source->at_end(source->data)) {
            return SETTINGS_ERR_NOT_FOUND;
        }
        int c = skip_blanks(source);
        if (c == '[' || c == 0) {
            // Moving to the end makes the next at_end test true, which turns this into
            // SETTINGS_ERR_NOT_FOUND.
            source->seek_end(source->data); // a table header ends the search
            continue;
        }
        if (!match_key(source, key, &c)) {
            // If the mismatch was the newline itself, the source already stands at the next line.
            if (c != '\n') {
                skip_line(source);
            }
            continue;
        }
        if (is_blank(c)) {
            c = skip_blanks(source);
        }
        // This also rejects longer names: searching for AB on the line "ABC=1" matches two bytes
        // and stops here at C.
        if (c != '=') {
            if (c != '\n') {
                skip_line(source);
            }
            continue;
        }
        c = skip_blanks(source);
        *quoted = c == '"';
        // The first line with the key decides the result, even when its value is malformed; later
        // duplicates are not reached.
        return *quoted ? quoted_value(source, out) : unquoted_value(source, c, out);
    }
}

settings_err_t settings_parse_bool(const char *text, size_t length, bool *value) {
    // Only these exact lower-case spellings count, so "True" is a bad value.
    if (length == 4 && memcmp(text, "true", 4) == 0) {
        *value = true;
        return SETTINGS_OK;
    }
    if (length == 5 && memcmp(text, "false", 5) == 0) {
        *value = false;
        return SETTINGS_OK;
    }
    return SETTINGS_ERR_BAD_VALUE;
}

// The standard signed conversion with automatic base (0x hexadecimal, a leading 0 octal),
// saturating at the 32-bit limits.
settings_err_t settings_parse_int(const char *text, size_t length, kt_int_t *value) {
    if (length + 1 > SETTINGS_INT_BUFFER) {
        return SETTINGS_ERR_LENGTH;
    }
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 0);
    // No digits were converted at all.
    if (end == text) {
        return SETTINGS_ERR_BAD_VALUE;
    }
    while (is_blank(*end) || *end == '\n') {
        end++;
    }
    // Leftover text means this is not an integer: "12abc" stops at a, and "1.5" at the point.
    if (end != text + length) {
        return SETTINGS_ERR_BAD_VALUE;
    }
    // 3000000000 becomes 2147483647 rather than wrapping to a negative number.
    if (v > INT32_MAX) {
        v = INT32_MAX;
    } else if (v < INT32_MIN) {
        v = INT32_MIN;
    }
    *value = (kt_int_t)v;
    return SETTINGS_OK;
}

settings_err_t settings_parse_float(const char *text, size_t length, kt_float_t *value) {
    if (length + 1 > SETTINGS_FLOAT_BUFFER) {
        return SETTINGS_ERR_LENGTH;
    }
    bool negative = false;
    // The sign is taken off here so that it works for inf and nan as well, and is applied again at
    // the end.
    if (length > 0 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text++;
        length--;
    }
    float f;
    if (length >= 3 && (memcmp(text, "inf", 3) == 0 || memcmp(text, "nan", 3) == 0)) {
        // Longer words such as "info" or "infinity" are refused.
        if (length != 3) {
            return SETTINGS_ERR_BAD_VALUE;
        }
        f = text[0] == 'i' ? INFINITY : NAN;
    } else {
        const char *end = kt_parse_float_internal(text, length, &f);
        if (end == nullptr || end == text || end != text + length) {
            return SETTINGS_ERR_BAD_VALUE;
        }
    }
    *value = negative ? -f : f;
    return SETTINGS_OK;
}

settings_err_t settings_parse_typed(const char *text, size_t length, bool quoted, settings_typed_t *out) {
    if (quoted) {
        out->kind = SETTINGS_KIND_STR;
    } else if (length + 1 <= SETTINGS_INT_BUFFER && settings_parse_bool(text, length, &out->b) == SETTINGS_OK) {
        out->kind = SETTINGS_KIND_BOOL;
    } else if (settings_parse_int(text, length, &out->i) == SETTINGS_OK) {
        out->kind = SETTINGS_KIND_INT;
    } else if (settings_parse_float(text, length, &out->f) == SETTINGS_OK) {
        out->kind = SETTINGS_KIND_FLOAT;
    } else {
        return SETTINGS_ERR_BAD_VALUE;
    }
    return SETTINGS_OK;
}
