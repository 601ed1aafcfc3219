// Printing str and bytes: the bytes as they are, repr() quoting and JSON strings.

#include <cstring>

#include "py/objstr_internal.h"
#include "py/print.h"
#include "py/unicode.h"

namespace {

// Writes strings out through the printer's print_strn callback, as plain bytes or in one of three
// quoted forms. kt_str_print picks the form from the object's type and the print kind. The quoted
// forms put each byte or code point through print_common_escape first and write for themselves
// only what it refuses. Nothing is kept between calls.
void write(const kt_print_t *print, const void *data, size_t len) {
    print->print_strn(print->data, (const char *)data, len);
}

// Single quotes, unless the text holds a single quote and no double quote.
char choose_quote(const uint8_t *data, size_t len) {
    // A double quote in the text settles it, even if single quotes occur too. So a'b is printed as
    // "a'b", but a'b"c as 'a\'b"c'.
    if (std::memchr(data, '"', len) != nullptr) {
        return '\'';
    }
    return std::memchr(data, '\'', len) != nullptr ? '"' : '\'';
}

// The escapes both quoting forms share; false when c is not one of them.
bool print_common_escape(const kt_print_t *print, unichar c, char quote) {
    // Must come before the printable range, which holds both quotes and the backslash and would
    // write them unescaped.
    if (c == (unichar)quote || c == '\\') {
        char esc[2] = {'\\', (char)c};
        write(print, esc, 2);
    } else if (c >= 32 && c <= 126) {
        char ch = (char)c;
        write(print, &ch, 1);
    } else if (c == '\n') {
        write(print, "\\n", 2);
    } else if (c == '\r') {
        write(print, "\\r", 2);
    } else if (c == '\t') {
        write(print, "\\t", 2);
    } else {
        // Nothing has been written at this point, so the caller has to output c itself.
        return false;
    }
    return true;
}

} // namespace

void kt_str_print_quoted(const kt_print_t *print, const uint8_t *data, size_t len, bool is_bytes) {
    char quote = choose_quote(data, len);
    write(print, &quote, 1);
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = data[i];
        if (print_common_escape(print, b, quote)) {
            continue;
        }
        // High bytes of text go out one by one, which leaves multi-byte sequences intact; in a
        // bytes value 0xC3 becomes \xc3.
        if (b >= 0x80 && !is_bytes) {
            write(print, &b, 1);
        } else {
            kt_printf(print, "\\x%02x", b);
        }
    }
    write(print, &quote, 1);
}

void kt_str_print_repr(const kt_print_t *print, const uint8_t *data, size_t len) {
    char quote = choose_quote(data, len);
    write(print, &quote, 1);
    const uint8_t *top = data + len;
    for (const uint8_t *p = data; p < top;) {
        const uint8_t *next = utf8_next_char(p);
        unichar c = utf8_get_char(p);
        if (print_common_escape(print, c, quote)) {
            // done
        } else if (unichar_isprintable(c)) {
            // Copies the original UTF-8 bytes of the code point, so it needs no encoding again.
            write(print, p, (size_t)(next - p));
        } else if (c < 0x100) {
            kt_printf(print, "\\x%02x", c);
        } else if (c < 0x10000) {
            kt_printf(print, "\\u%04x", c);
        } else {
            kt_printf(print, "\\U%08x", c);
        }
        p = next;
    }
    write(print, &quote, 1);
}

void kt_str_print_json(const kt_print_t *print, const uint8_t *data, size_t len) {
    write(print, "\"", 1);
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = data[i];
        if (print_common_escape(print, b, '"')) {
            continue;
        }
        if (b < 32) {
            kt_printf(print, "\\u%04x", b);
        } else {
            write(print, &b, 1); // UTF-8 passes through
        }
    }
    write(print, "\"", 1);
}

void kt_str_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data_no_check(self, &len);
    if (kt_obj_is_str(self)) {
        if (kind == PRINT_STR || kind == PRINT_RAW) {
            write(print, data, len);
        } else if (kind == PRINT_JSON) {
            kt_str_print_json(print, data, len);
        } else {
            kt_str_print_repr(print, data, len);
        }
        return;
    }
    // Only PRINT_RAW gives the bare bytes here; PRINT_STR, unlike for text, gives the b'...' form.
    if (kind == PRINT_RAW) {
        write(print, data, len);
        return;
    }
    write(print, "b", 1);
    kt_str_print_quoted(print, data, len, true);
}
