// UTF-8 walking and the character classes of the string methods.
//
// The walkers do not validate: they rely on str data being valid UTF-8 (checked where bytes
// come from outside) and on the NUL that follows every string's data, which is never a
// continuation byte, so no walk runs past the end even over a truncated sequence.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t unichar;

inline bool utf8_is_continuation(uint8_t b) { return (b & 0xc0) == 0x80; }

// The code point at p.
unichar utf8_get_char(const uint8_t *p);
// The start of the code point after the one at p.
const uint8_t *utf8_next_char(const uint8_t *p);
// Code points in [start, p).
size_t utf8_ptr_to_index(const uint8_t *start, const uint8_t *p);
// Code points among the n bytes at p.
size_t utf8_charlen(const uint8_t *p, size_t n);
// Bytes of the sequence a lead byte opens: 1 below 0x80, else 1 plus the one-bits after the top.
size_t utf8_sequence_length(uint8_t lead);

// The encodings text can be checked against.
enum kt_encoding_t { KT_ENCODING_UTF8 = 0, KT_ENCODING_ASCII = 1 };
bool unicode_encoding_check(int encoding, const uint8_t *bytes, size_t n);
inline bool utf8_check(const uint8_t *bytes, size_t n) { return unicode_encoding_check(KT_ENCODING_UTF8, bytes, n); }
// The first place where bytes are not text of the encoding, as a strict decoder reports it:
// the bytes [start, end) and why. UTF-8 here also refuses overlong forms, surrogates and values
// beyond U+10FFFF, which the check above lets through.
struct unicode_fault_t {
    size_t start, end;
    const char *reason;
};
bool unicode_find_fault(int encoding, const uint8_t *bytes, size_t n, unicode_fault_t *fault);

// ASCII-only classes: every value above 127 is in none of them. Inline: the methods test every
// byte of their text.
inline bool unichar_isspace(unichar c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool unichar_isalpha(unichar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool unichar_isdigit(unichar c) { return c >= '0' && c <= '9'; }
inline bool unichar_isxdigit(unichar c) { return unichar_isdigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
inline bool unichar_isupper(unichar c) { return c >= 'A' && c <= 'Z'; }
inline bool unichar_islower(unichar c) { return c >= 'a' && c <= 'z'; }
inline unichar unichar_tolower(unichar c) { return unichar_isupper(c) ? c + 32 : c; }
inline unichar unichar_toupper(unichar c) { return unichar_islower(c) ? c - 32 : c; }
inline bool unichar_isalnum(unichar c) { return unichar_isalpha(c) || unichar_isdigit(c); }
// Whether repr() writes the code point as it is: the ASCII graphic characters and space, and
// every code point above them except the controls, the soft hyphen, the spacing and
// direction marks and separators of U+2000-U+200F, U+2028 and U+2029, the surrogates, U+FFFF,
// U+1FFFF and values beyond Unicode.
inline bool unichar_isprintable(unichar c) {
    if (c < 0x7f) {
        return c >= 32;
    }
    return c > 160 && c != 173 && !(c >= 0x2000 && c <= 0x200f) && c != 0x2028 && c != 0x2029 &&
           !(c >= 0xd800 && c <= 0xdfff) && c != 0xffff && c != 0x1ffff && c < 0x110000;
}
// '0'-'9', 'a'-'f', 'A'-'F' to 0-15 (the caller has checked unichar_isxdigit).
inline int unichar_xdigit_value(unichar c) { return c <= '9' ? (int)(c - '0') : (int)((c | 0x20) - 'a' + 10); }
