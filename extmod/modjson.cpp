// The json module and its reading half: a recursive-descent reader whose errors say what was
// expected and where, as JSONDecodeError (a ValueError). The writing half is modjson_dump.cpp.

#include "extmod/modjson.h"
#include "extmod/module_exception.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/parsenum.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/unicode.h"
#include "py/vstr.h"

// Builds objects from JSON text in one forward pass. json_load fetches the whole text through the
// object's read method and hands it to json_loads, which sets up one reader_t over the bytes and
// calls read_value. That picks a reader by the first byte, and read_array and read_object call
// read_value again for what they hold. Each value reader starts with p on its first byte and
// leaves it just past its last. Errors leave through raise_at, which never returns, so callers
// have no failure result to check.
extern const kt_obj_module_t json_module;

KT_DEFINE_MODULE_EXCEPTION(kt_type_json_JSONDecodeError, KT_QSTR_JSONDecodeError, kt_type_ValueError);

namespace {

struct reader_t {
    const uint8_t *start;
    const uint8_t *p;
    // One past the last byte. Bounds come from this pointer, not from a terminating zero.
    const uint8_t *end;
    size_t depth; // containers open
};

// "msg: line L column C (char N)", counting code points as CPython does.
KT_NORETURN void raise_at(const reader_t *r, const uint8_t *where, const char *msg) {
    size_t line = 1, column = 1, chars = 0;
    for (const uint8_t *q = r->start; q < where; ++q) {
        if ((*q & 0xc0) == 0x80) {
            continue;
        }
        ++chars;
        if (*q == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    kt_raise_msg_varg(&kt_type_json_JSONDecodeError, KT_ERROR_TEXT("%s: line %u column %u (char %u)"), msg,
                      (unsigned)line, (unsigned)column, (unsigned)chars);
}

void skip_space(reader_t *r) {
    while (r->p < r->end && (*r->p == ' ' || *r->p == '\t' || *r->p == '\n' || *r->p == '\r')) {
        ++r->p;
    }
}

// What follows the word is not looked at: "nullx" yields null and leaves the x for the caller to
// refuse. On a mismatch p stays put, so words can be tried in turn.
bool take_word(reader_t *r, const char *word) {
    size_t n = std::strlen(word);
    if ((size_t)(r->end - r->p) >= n && std::memcmp(r->p, word, n) == 0) {
        r->p += n;
        return true;
    }
    return false;
}

// The caller must make sure four bytes are there. "00e9" gives 14 * 16 + 9 = 233; -1 cannot be
// mistaken for a value, as those run from 0 to 0xffff.
int hex4(const uint8_t *p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = p[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) {
            return -1;
        }
        v = v * 16 + d;
    }
    return v;
}

// The \uXXXX at r->p (after the backslash and u): a code point, joining surrogate pairs.
kt_uint_t read_unicode_escape(reader_t *r, const uint8_t *escape_start) {
    if (r->end - r->p < 4 || hex4(r->p) < 0) {
        raise_at(r, escape_start, "Invalid \\uXXXX escape");
    }
    kt_uint_t cp = (kt_uint_t)hex4(r->p);
    r->p += 4;
    // Six bytes are a whole second escape. If it is no low surrogate, or its digits are bad, p
    // stays before it and read_string reads it as an escape of its own.
    if (cp >= 0xd800 && cp < 0xdc00 && r->end - r->p >= 6 && r->p[0] == '\\' && r->p[1] == 'u') {
        int low = hex4(r->p + 2);
        if (low >= 0xdc00 && low < 0xe000) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + ((kt_uint_t)low - 0xdc00);
            r->p += 6;
        }
    }
    return cp;
}

kt_obj_t read_string(reader_t *r) {
    // Kept so that an unterminated string is reported at its opening quote rather than at the end
    // of the text.
    const uint8_t *opening = r->p++;
    vstr_t vstr;
    vstr_init(&vstr, 16);
    for (;;) {
        if (r->p >= r->end) {
            raise_at(r, opening, "Unterminated string starting at");
        }
        uint8_t c = *r->p;
        if (c == '"') {
            ++r->p;
            break;
        }
        // Raw control characters must be escaped, line breaks included. Bytes from 0x80 up pass
        // here and are copied one at a time.
        if (c < 0x20) {
            raise_at(r, r->p, "Invalid control character at");
        }
        if (c != '\\') {
            vstr_add_byte(&vstr, c);
            ++r->p;
            continue;
        }
        const uint8_t *escape_start = r->p;
        // A backslash may be the last byte, so the end is checked again before the escape letter
        // is read.
        if (++r->p >= r->end) {
            raise_at(r, opening, "Unterminated string starting at");
        }
        c = *r->p++;
        switch (c) {
            case '"': case '\\': case '/': vstr_add_byte(&vstr, c); break;
            case 'b': vstr_add_byte(&vstr, '\b'); break;
            case 'f': vstr_add_byte(&vstr, '\f'); break;
            case 'n': vstr_add_byte(&vstr, '\n'); break;
            case 'r': vstr_add_byte(&vstr, '\r'); break;
            case 't': vstr_add_byte(&vstr, '\t'); break;
            case 'u': {
                kt_uint_t cp = read_unicode_escape(r, escape_start);
                if (cp >= 0xd800 && cp < 0xe000) {
                    // A lone surrogate has no UTF-8 form; it stands for the replacement character.
                    cp = 0xfffd;
                }
                vstr_add_char(&vstr, cp);
                break;
            }
            default: raise_at(r, escape_start, "Invalid \\escape");
        }
    }
    return kt_obj_new_str_from_vstr(&vstr); // checks the raw bytes are UTF-8
}

// Holds the bounds check itself, so callers may pass a pointer equal to end.
bool is_digit(const reader_t *r, const uint8_t *q) { return q < r->end && *q >= '0' && *q <= '9'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
kt_obj_t read_number(reader_t *r) {
    const uint8_t *begin = r->p, *q = r->p;
    if (*q == '-') {
        ++q;
    }
    // Also catches whatever read_value did not recognise: "abc" ends here, as does a lone "-".
    if (!is_digit(r, q)) {
        raise_at(r, begin, "Expecting value");
    }
    // A leading zero ends the integer part: "012" reads as 0, and the "12" left over is refused by
    // the caller.
    if (*q == '0') {
        ++q;
    } else {
        while (is_digit(r, q)) ++q;
    }
    bool is_float = false;
    // The point is taken only with a digit after it, so "1." reads as 1 and leaves the point
    // unread.
    if (q < r->end && *q == '.' && is_digit(r, q + 1)) {
        is_float = true;
        q += 2;
        while (is_digit(r, q)) ++q;
    }
    if (q < r->end && (*q == 'e' || *q == 'E')) {
        // A second pointer looks past the sign; q moves only once a digit is found, so "1e+" reads
        // as 1 and leaves "e+".
        const uint8_t *e = q + 1;
        if (e < r->end && (*e == '+' || *e == '-')) ++e;
        if (is_digit(r, e)) {
            is_float = true;
            q = e;
            while (is_digit(r, q)) ++q;
        }
    }
    r->p = q;
    size_t len = (size_t)(q - begin);
    // The spelling decides, not the value: 1e2 goes to the decimal parser, 100 to the integer one.
    if (is_float) {
        return kt_parse_num_decimal((const char *)begin, len, false, false, nullptr);
    }
    return kt_parse_num_integer((const char *)begin, len, 10, nullptr);
}

kt_obj_t read_value(reader_t *r);

void expect(reader_t *r, char c, const char *msg) {
    skip_space(r);
    if (r->p >= r->end || *r->p != c) {
        raise_at(r, r->p, msg);
    }
    ++r->p;
}

kt_obj_t read_array(reader_t *r) {
    ++r->p;
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    skip_space(r);
    // An empty array is accepted only here, before the first element. After a comma read_value
    // must find a value, so "[1,]" raises "Expecting value" at the bracket.
    if (r->p < r->end && *r->p == ']') {
        ++r->p;
        return list;
    }
    for (;;) {
        kt_obj_list_append(list, read_value(r));
        skip_space(r);
        if (r->p < r->end && *r->p == ']') {
            ++r->p;
            return list;
        }
        expect(r, ',', "Expecting ',' delimiter");
    }
}

kt_obj_t read_object(reader_t *r) {
    ++r->p;
    kt_obj_t dict = kt_obj_new_dict(0);
    skip_space(r);
    if (r->p < r->end && *r->p == '}') {
        ++r->p;
        return dict;
    }
    for (;;) {
        skip_space(r);
        // A closing brace is not accepted after a comma, so {"a":1,} fails here.
        if (r->p >= r->end || *r->p != '"') {
            raise_at(r, r->p, "Expecting property name enclosed in double quotes");
        }
        kt_obj_t key = read_string(r);
        expect(r, ':', "Expecting ':' delimiter");
        // A repeated key replaces the earlier value: {"a":1,"a":2} gives {"a": 2}.
        kt_obj_dict_store(dict, key, read_value(r));
        skip_space(r);
        if (r->p < r->end && *r->p == '}') {
            ++r->p;
            return dict;
        }
        expect(r, ',', "Expecting ',' delimiter");
    }
}

kt_obj_t read_value(reader_t *r) {
    kt_cstack_check(); // a small stack may run out before the depth bound
    skip_space(r);
    if (r->p >= r->end) {
        raise_at(r, r->p, "Expecting value");
    }
    if (*r->p == '{' || *r->p == '[') {
        // Counted before the test, so KT_JSON_MAX_DEPTH containers may be open and the next one
        // raises. The count goes down only when a container closes, which makes it nesting depth,
        // not a total.
        if (++r->depth > KT_JSON_MAX_DEPTH) {
            kt_raise_recursion_depth();
        }
        kt_obj_t container = *r->p == '{' ? read_object(r) : read_array(r);
        --r->depth;
        return container;
    }
    if (*r->p == '"') {
        return read_string(r);
    }
    if (take_word(r, "null")) return kt_const_none;
    if (take_word(r, "true")) return kt_const_true;
    if (take_word(r, "false")) return kt_const_false;
    if (take_word(r, "NaN")) return kt_obj_new_float(__builtin_nanf(""));
    if (take_word(r, "Infinity")) return kt_obj_new_float(__builtin_inff());
    // Must come before read_number, which would refuse a minus sign with no digit after it.
    if (take_word(r, "-Infinity")) return kt_obj_new_float(-__builtin_inff());
    return read_number(r);
}

kt_obj_t json_loads(kt_obj_t text) {
    size_t len;
    const uint8_t *data;
    bool is_text = kt_obj_is_str(text);
    if (is_text) {
        data = (const uint8_t *)kt_obj_str_get_data(text, &len);
    } else {
        kt_buffer_info_t info;
        kt_get_buffer_raise(text, &info, KT_BUFFER_READ);
        data = (const uint8_t *)info.buf;
        len = info.len;
    }
    // Bytes may begin with a UTF-8 byte-order mark, which is no part of the document; text
    // beginning with one was decoded without taking it off.
    bool bom = len >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf;
    if (bom && !is_text) {
        data += 3;
        len -= 3;
    }
    // Set up after the mark is skipped, so error positions do not count it.
    reader_t r = {data, data, data + len, 0};
    if (bom && is_text) {
        raise_at(&r, r.p, "Unexpected UTF-8 BOM (decode using utf-8-sig)");
    }
    kt_obj_t value = read_value(&r);
    // Only white space may follow the value: "1 2" raises "Extra data" at char 2.
    skip_space(&r);
    if (r.p != r.end) {
        raise_at(&r, r.p, "Extra data");
    }
    return value;
}
KT_DEFINE_CONST_FUN_OBJ_1(json_loads_obj, json_loads);

kt_obj_t json_load(kt_obj_t fp) {
    kt_obj_t dest[2];
    kt_load_method(fp, KT_QSTR_read, dest);
    // read is called without arguments and must return something json_loads takes: a str or an
    // object with a readable buffer.
    return json_loads(kt_call_method_n_kw(0, 0, dest));
}
KT_DEFINE_CONST_FUN_OBJ_1(json_load_obj, json_load);

KT_CONSTINIT const kt_rom_map_elem_t json_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_json)},
    {KT_ROM_QSTR(KT_QSTR_dump), KT_ROM_PTR(&kt_json_dump_obj)},
    {KT_ROM_QSTR(KT_QSTR_dumps), KT_ROM_PTR(&kt_json_dumps_obj)},
    {KT_ROM_QSTR(KT_QSTR_load), KT_ROM_PTR(&json_load_obj)},
    {KT_ROM_QSTR(KT_QSTR_loads), KT_ROM_PTR(&json_loads_obj)},
    {KT_ROM_QSTR(KT_QSTR_JSONDecodeError), KT_ROM_PTR(&kt_type_json_JSONDecodeError)},
};
KT_DEFINE_CONST_DICT(json_module_globals, json_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(json_module, json_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_json, json_module);
