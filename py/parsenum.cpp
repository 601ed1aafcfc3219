// Number text to int, float and complex objects.
#include "py/parsenum.h"

#include <cmath>
#include <cstdarg>

#include "py/nlr.h"
#include "py/objcomplex.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/parsefloat.h"
#include "py/parsenumbase.h"
#include "py/vstr.h"

// Integers too large for the word are built by the arbitrary-precision integers when they
// are part of the build (advances *str past the digits used).
kt_obj_t kt_obj_new_int_from_str_len(const char **str, size_t len, bool neg, unsigned base) __attribute__((weak));

// The range covers codes 9 to 13: tab, newline, vertical tab, form feed and carriage return.
static bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A bad literal: SyntaxError at the lexer's token when lexing, else the given class.
[[noreturn]] static void raise_number_error(kt_lexer_t *lex, const kt_obj_type_t *type, const compressed_string *fmt,
                                            ...) {
    va_list ap;
    va_start(ap, fmt);
    kt_obj_t exc = kt_obj_new_exception_msg_vlist(lex != nullptr ? &kt_type_SyntaxError : type, fmt, ap);
    va_end(ap);
    if (lex != nullptr) {
        kt_obj_exception_add_traceback(exc, lex->source_name, lex->tok_line, KT_QSTRnull);
    }
    nlr_raise(exc);
}

[[noreturn]] static void raise_invalid_int(kt_lexer_t *lex, const char *str, size_t len, int base) {
    // The entry check rejects a requested base of 1, so a 1 here was set by kt_parse_num_base; the
    // message shows it as 0.
    int shown_base = base == 1 ? 0 : base;
    raise_number_error(lex, &kt_type_ValueError, KT_ERROR_TEXT("invalid literal for int() with base %d: '%.*s'"),
                       shown_base, (int)len, str);
}

static int digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Sets the ASCII lower-case bit: 'F' (0x46) becomes 'f' (0x66), which gives 15.
    c = (char)(c | 0x20);
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    // Above the largest base, 36, so the test against the base also stops at non-digits. An
    // underscore lands here too, which is why callers check for it first.
    return 99;
}

// Digits beyond a machine word: collect them without underscores and hand them on.
static kt_obj_t parse_big_integer(const char *digits, const char *top, bool neg, int base, kt_lexer_t *lex,
                                  const char *text, size_t text_len) {
    vstr_t clean;
    vstr_init(&clean, (size_t)(top - digits));
    for (const char *p = digits; p < top; ++p) {
        if (*p != '_') {
            vstr_add_byte(&clean, (uint8_t)*p);
        }
    }
    kt_obj_t result = KT_OBJ_NULL;
    size_t n_digits = 0;
    while (n_digits < clean.len && digit_value(clean.buf[n_digits]) < base) {
        ++n_digits;
    }
    // Up to 63 bits go to the machine-word form; more need the big integers.
    long long v = 0;
    bool fits = true;
    for (size_t i = 0; i < n_digits && fits; ++i) {
        // The magnitude is accumulated without its sign, so negating it afterwards cannot
        // overflow. A magnitude of 2^63 does not fit, even when the signed value would.
        fits = !__builtin_mul_overflow(v, (long long)base, &v) &&
               !__builtin_add_overflow(v, (long long)digit_value(clean.buf[i]), &v);
    }
    if (fits) {
        result = kt_obj_new_int_from_ll(neg ? -v : v);
    } else if (kt_obj_new_int_from_str_len != nullptr) {
        const char *p = clean.buf;
        result = kt_obj_new_int_from_str_len(&p, n_digits, neg, (unsigned)base);
    }
    // Released before the raise, which does not return; the message quotes the caller's text, not
    // this buffer.
    vstr_clear(&clean);
    if (result == KT_OBJ_NULL) {
        raise_number_error(lex, &kt_type_OverflowError, KT_ERROR_TEXT("integer too large: '%.*s'"), (int)text_len,
                           text);
    }
    return result;
}

// Accumulates digits while the magnitude stays within the small-int range, and otherwise hands the
// whole digit string to parse_big_integer. Blanks may surround the number; anything else left over
// raises an error.
kt_obj_t kt_parse_num_integer(const char *text, size_t len, int base, kt_lexer_t *lex) {
    if (base != 0 && (base < 2 || base > 36)) {
        kt_raise_ValueError(KT_ERROR_TEXT("int() base must be >= 2 and <= 36, or 0"));
    }
    const char *str = text, *top = text + len;
    while (str < top && is_blank(*str)) {
        ++str;
    }
    bool neg = false;
    if (str < top && (*str == '+' || *str == '-')) {
        neg = *str++ == '-';
    }
    // The base is passed by address and may be changed here, so the digit loop must come after
    // this call.
    str += kt_parse_num_base(str, (size_t)(top - str), &base);
    const char *digits = str;
    kt_int_t value = 0;
    bool any_digit = false;
    for (; str < top; ++str) {
        if (*str == '_') {
            continue;
        }
        int dig = digit_value(*str);
        if (dig >= base) {
            break;
        }
        any_digit = true;
        // Checked before multiplying, so the product cannot overflow. If the maximum were 127,
        // digit 8 in base 10 would give a bound of 119 / 10 = 11: 11 leads to 118, while 12 would
        // lead to 128.
        if (value > (KT_SMALL_INT_MAX - dig) / base) {
            // Leaves the small-int range: find the end, then parse the whole digit string again.
            while (str < top && (*str == '_' || digit_value(*str) < base)) {
                ++str;
            }
            // The digits end here; blanks after them are allowed but not handed on. Checking the
            // tail first makes a malformed long number an invalid literal, not an overflow.
            const char *end = str;
            while (str < top && is_blank(*str)) {
                ++str;
            }
            if (str != top) {
                raise_invalid_int(lex, text, len, base);
            }
            return parse_big_integer(digits, end, neg, base, lex, text, len);
        }
        value = value * base + dig;
    }
    while (str < top && is_blank(*str)) {
        ++str;
    }
    // Underscores do not count as digits, so a lone sign or a sign followed only by underscores is
    // rejected, as is empty text.
    if (!any_digit || str != top) {
        raise_invalid_int(lex, text, len, base);
    }
    return kt_obj_new_small_int(neg ? -value : value);
}

[[noreturn]] static void raise_invalid_number(kt_lexer_t *lex, const char *str, size_t len) {
    raise_number_error(lex, &kt_type_ValueError, KT_ERROR_TEXT("could not convert string to number: '%.*s'"),
                       (int)len, str);
}

// Matches a prefix only, so the caller must check what follows. The word has to be given in lower
// case.
static bool starts_with_nocase(const char *str, const char *top, const char *word) {
    for (; *word; ++word, ++str) {
        if (str >= top || (*str | 0x20) != *word) {
            return false;
        }
    }
    return true;
}

// One signed value, optionally imaginary; advances *pstr. Returns false when nothing parses.
static bool parse_one_value(const char **pstr, const char *top, bool allow_imag, kt_float_t *value, bool *is_imag) {
    const char *str = *pstr;
    bool neg = false;
    if (str < top && (*str == '+' || *str == '-')) {
        // The sign is consumed here because kt_parse_float_internal does not accept one.
        neg = *str++ == '-';
    }
    kt_float_t v;
    if (starts_with_nocase(str, top, "inf")) {
        // The longer word is tried first: "infinity" advances by 8, while "infx" advances by 3 and
        // leaves "x" for the caller to reject.
        str += starts_with_nocase(str, top, "infinity") ? 8 : 3;
        v = INFINITY;
    } else if (starts_with_nocase(str, top, "nan")) {
        str += 3;
        v = NAN;
    } else if (allow_imag && str < top && (*str | 0x20) == 'j') {
        // The j is not consumed yet; the suffix test below does that and marks the value
        // imaginary, so "-j" gives -1j.
        v = 1; // a bare j is 1j
    } else {
        const char *end = kt_parse_float_internal(str, (size_t)(top - str), &v);
        // On failure *pstr is left where it was.
        if (end == nullptr || end == str) {
            return false;
        }
        str = end;
    }
    *is_imag = false;
    if (allow_imag && str < top && (*str | 0x20) == 'j') {
        ++str;
        *is_imag = true;
    }
    *value = neg ? -v : v;
    *pstr = str;
    return true;
}

// Returns a float, or a complex when an imaginary part was read or force_complex is set. Two-part
// text such as "1+2j" needs force_complex; with allow_imag alone, "2j" is accepted but "1+2j"
// fails on its leftover "+2j".
kt_obj_t kt_parse_num_decimal(const char *text, size_t len, bool allow_imag, bool force_complex, kt_lexer_t *lex) {
    const char *str = text, *top = text + len;
    while (str < top && is_blank(*str)) {
        ++str;
    }
    kt_float_t real = 0, imag = 0, value;
    bool is_imag, seen_imag = false;
    if (!parse_one_value(&str, top, allow_imag || force_complex, &value, &is_imag)) {
        raise_invalid_number(lex, text, len);
    }
    (is_imag ? imag : real) = value;
    seen_imag = is_imag;
    // Only a real first value may have a second part, so "2j+1" fails at the end check. A blank
    // also prevents it: "1 +2j" is rejected, while "1 " passes.
    if (force_complex && !is_imag && str < top && !is_blank(*str)) {
        // "a+bj": the second value must be imaginary.
        if (!parse_one_value(&str, top, true, &value, &is_imag) || !is_imag) {
            raise_invalid_number(lex, text, len);
        }
        imag = value;
        seen_imag = true;
    }
    while (str < top && is_blank(*str)) {
        ++str;
    }
    if (str != top) {
        raise_invalid_number(lex, text, len);
    }
    // With force_complex even "3" becomes a complex, with imaginary part 0.
    if (seen_imag || force_complex) {
        return kt_obj_new_complex(real, imag);
    }
    return kt_obj_new_float(real);
}
