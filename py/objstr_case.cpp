// The case methods of str and bytes (lower, upper, title, capitalize, swapcase) and their
// character tests (isspace, isalpha, isdigit, isalnum, isascii, isupper, islower, istitle, and for
// str isidentifier and isprintable).
//
// Cases are ASCII's, as for lower() and upper(). In text a code point beyond ASCII counts as a
// letter without a case of its own, so the ASCII letter after it in a word is not a word start;
// in bytes, as in CPython, every byte beyond ASCII is outside the letters.

#include "py/objstr_internal.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Whether the byte at p belongs to a word for title() and istitle().
bool is_cased(bool is_text, uint8_t b) { return unichar_isalpha(b) || (is_text && b >= 0x80); }

// A copy with each byte b changed to convert(b, in_word, at_start): in_word tells whether a
// cased byte came just before it, at_start whether it is the first.
kt_obj_t convert_each(kt_obj_t self, uint8_t (*convert)(uint8_t b, bool in_word, bool at_start)) {
    bool is_text = kt_obj_is_str(self);
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    vstr_t out;
    vstr_init_len(&out, len);
    bool in_word = false;
    for (size_t i = 0; i < len; ++i) {
        out.buf[i] = (char)convert(data[i], in_word, i == 0);
        in_word = is_cased(is_text, data[i]);
    }
    return kt_str_new_like_from_vstr(self, &out);
}

uint8_t lower_byte(uint8_t b, bool, bool) { return (uint8_t)unichar_tolower(b); }
uint8_t upper_byte(uint8_t b, bool, bool) { return (uint8_t)unichar_toupper(b); }
uint8_t title_byte(uint8_t b, bool in_word, bool) {
    return (uint8_t)(in_word ? unichar_tolower(b) : unichar_toupper(b));
}
uint8_t capitalize_byte(uint8_t b, bool, bool at_start) {
    return (uint8_t)(at_start ? unichar_toupper(b) : unichar_tolower(b));
}
uint8_t swapcase_byte(uint8_t b, bool, bool) {
    return (uint8_t)(unichar_isupper(b) ? unichar_tolower(b) : unichar_toupper(b));
}

kt_obj_t str_lower(kt_obj_t self) { return convert_each(self, lower_byte); }
kt_obj_t str_upper(kt_obj_t self) { return convert_each(self, upper_byte); }
kt_obj_t str_title(kt_obj_t self) { return convert_each(self, title_byte); }
kt_obj_t str_capitalize(kt_obj_t self) { return convert_each(self, capitalize_byte); }
kt_obj_t str_swapcase(kt_obj_t self) { return convert_each(self, swapcase_byte); }

// Every byte passes the test; an empty value gives empty_result.
kt_obj_t all_bytes(kt_obj_t self, bool (*test)(unichar), bool empty_result) {
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    if (len == 0) {
        return kt_obj_new_bool(empty_result);
    }
    for (size_t i = 0; i < len; ++i) {
        if (!test(data[i])) {
            return kt_const_false;
        }
    }
    return kt_const_true;
}

bool is_ascii(unichar c) { return c < 0x80; }

kt_obj_t str_isspace(kt_obj_t self) { return all_bytes(self, unichar_isspace, false); }
kt_obj_t str_isalpha(kt_obj_t self) { return all_bytes(self, unichar_isalpha, false); }
kt_obj_t str_isdigit(kt_obj_t self) { return all_bytes(self, unichar_isdigit, false); }
kt_obj_t str_isalnum(kt_obj_t self) { return all_bytes(self, unichar_isalnum, false); }
kt_obj_t str_isascii(kt_obj_t self) { return all_bytes(self, is_ascii, true); }

// Every letter in the case and at least one letter.
kt_obj_t letters_in_case(kt_obj_t self, bool (*in_case)(unichar)) {
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    bool any_letter = false;
    for (size_t i = 0; i < len; ++i) {
        if (unichar_isalpha(data[i])) {
            if (!in_case(data[i])) {
                return kt_const_false;
            }
            any_letter = true;
        }
    }
    return kt_obj_new_bool(any_letter);
}

kt_obj_t str_isupper(kt_obj_t self) { return letters_in_case(self, unichar_isupper); }
kt_obj_t str_islower(kt_obj_t self) { return letters_in_case(self, unichar_islower); }

// Upper-case letters only at word starts, lower-case ones only inside words, and a letter at all.
kt_obj_t str_istitle(kt_obj_t self) {
    bool is_text = kt_obj_is_str(self);
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    bool in_word = false, any_cased = false;
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = data[i];
        if ((unichar_isupper(b) && in_word) || (unichar_islower(b) && !in_word)) {
            return kt_const_false;
        }
        in_word = is_cased(is_text, b);
        any_cased = any_cased || in_word;
    }
    return kt_obj_new_bool(any_cased);
}

// As the lexer reads names: a letter, '_' or a code point beyond ASCII first, then those or digits.
kt_obj_t str_isidentifier(kt_obj_t self) {
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    if (len == 0 || unichar_isdigit(data[0])) {
        return kt_const_false;
    }
    for (size_t i = 0; i < len; ++i) {
        if (!unichar_isalnum(data[i]) && data[i] != '_' && data[i] < 0x80) {
            return kt_const_false;
        }
    }
    return kt_const_true;
}

// Printable: what repr() writes as it is, apart from the quote and the backslash.
kt_obj_t str_isprintable(kt_obj_t self) {
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    for (const uint8_t *p = data, *top = data + len; p < top; p = utf8_next_char(p)) {
        if (!unichar_isprintable(utf8_get_char(p))) {
            return kt_const_false;
        }
    }
    return kt_const_true;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_1(kt_str_lower_obj, str_lower);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_upper_obj, str_upper);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_title_obj, str_title);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_capitalize_obj, str_capitalize);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_swapcase_obj, str_swapcase);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isspace_obj, str_isspace);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isalpha_obj, str_isalpha);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isdigit_obj, str_isdigit);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isalnum_obj, str_isalnum);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isascii_obj, str_isascii);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isupper_obj, str_isupper);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_islower_obj, str_islower);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_istitle_obj, str_istitle);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isidentifier_obj, str_isidentifier);
KT_DEFINE_CONST_FUN_OBJ_1(kt_str_isprintable_obj, str_isprintable);
