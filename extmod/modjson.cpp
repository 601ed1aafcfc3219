// The json module. Output is the JSON print kind of the objects themselves (containers print
// their items with the separators of the print context); input is a recursive-descent reader
// whose errors say what was expected and where, as JSONDecodeError (a ValueError).

#include "extmod/module_exception.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/parsenum.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/stream.h"
#include "py/unicode.h"
#include "py/vstr.h"

extern const kt_obj_module_t json_module;

KT_DEFINE_MODULE_EXCEPTION(kt_type_json_JSONDecodeError, KT_QSTR_JSONDecodeError, kt_type_ValueError);

namespace {

// ---- Output ----

constinit const kt_arg_t dump_args[] = {
    {KT_QSTR_obj, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_fp, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_separators, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
};

// The item and key separators of a separators argument (None: the defaults).
void parse_separators(kt_obj_t separators, kt_print_ext_t *ext) {
    ext->item_separator = ", ";
    ext->key_separator = ": ";
    if (separators == kt_const_none) {
        return;
    }
    kt_obj_t *items;
    kt_obj_get_array_fixed_n(separators, 2, &items);
    ext->item_separator = kt_obj_str_get_str(items[0]);
    ext->key_separator = kt_obj_str_get_str(items[1]);
}

bool is_json_key(kt_obj_t key) {
    return kt_obj_is_str(key) || kt_obj_is_small_int(key) || kt_obj_is_exact_type(key, &kt_type_int) ||
           kt_obj_is_float(key) || key == kt_const_none || key == kt_const_true || key == kt_const_false;
}

// What the print kinds would write wrongly is refused before anything is written: keys that
// JSON cannot hold (a tuple key would come out as a quoted list) and floats beyond the
// numbers (inf and nan have no JSON form). Other types are refused by the printing itself.
void check_json(kt_obj_t obj) {
    kt_cstack_check();
    if (kt_obj_is_float(obj)) {
        kt_float_t f = kt_obj_float_get(obj);
        if (f != f || f - f != 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("Out of range float values are not JSON compliant"));
        }
    } else if (kt_obj_is_exact_type(obj, &kt_type_list) || kt_obj_is_exact_type(obj, &kt_type_tuple)) {
        size_t len;
        kt_obj_t *items;
        kt_obj_get_array(obj, &len, &items);
        for (size_t i = 0; i < len; ++i) {
            check_json(items[i]);
        }
    } else if (kt_obj_is_dict_or_ordereddict(obj)) {
        size_t cur = 0;
        kt_map_elem_t *e;
        while ((e = kt_dict_iter_next((kt_obj_dict_t *)KT_OBJ_TO_PTR(obj), &cur)) != nullptr) {
            if (!is_json_key(e->key)) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("keys must be str, int, float, bool or None, not %q"),
                                        (qstr)kt_obj_get_type_qstr(e->key));
            }
            check_json(e->key);
            check_json(e->value);
        }
    }
}

void print_json(kt_print_ext_t *ext, kt_obj_t obj) {
    check_json(obj);
    kt_obj_print_helper(&ext->base, obj, PRINT_JSON);
}

kt_obj_t json_dumps(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_obj, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_separators, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    vstr_t vstr;
    kt_print_ext_t ext;
    vstr_init_print(&vstr, 16, &ext.base);
    parse_separators(vals[1].u_obj, &ext);
    print_json(&ext, vals[0].u_obj);
    return kt_obj_new_str_from_utf8_vstr(&vstr);
}
KT_DEFINE_CONST_FUN_OBJ_KW(json_dumps_obj, 1, json_dumps);

kt_obj_t json_dump(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(dump_args), dump_args, vals);
    kt_obj_t fp = vals[1].u_obj;
    const kt_stream_p_t *stream = kt_get_stream(fp);
    kt_print_ext_t ext;
    parse_separators(vals[2].u_obj, &ext);
    if (stream != nullptr && stream->write != nullptr) {
        ext.base = {KT_OBJ_TO_PTR(fp), kt_stream_write_adaptor};
        print_json(&ext, vals[0].u_obj);
        return kt_const_none;
    }
    // Any object with a write method: the text is made first, then written once.
    vstr_t vstr;
    vstr_init_print(&vstr, 16, &ext.base);
    print_json(&ext, vals[0].u_obj);
    kt_obj_t text = kt_obj_new_str_from_utf8_vstr(&vstr);
    kt_obj_t dest[3];
    kt_load_method(fp, KT_QSTR_write, dest);
    dest[2] = text;
    kt_call_method_n_kw(1, 0, dest);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(json_dump_obj, 2, json_dump);

// ---- Input ----

struct reader_t {
    const uint8_t *start;
    const uint8_t *p;
    const uint8_t *end;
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

bool take_word(reader_t *r, const char *word) {
    size_t n = std::strlen(word);
    if ((size_t)(r->end - r->p) >= n && std::memcmp(r->p, word, n) == 0) {
        r->p += n;
        return true;
    }
    return false;
}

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
        if (c < 0x20) {
            raise_at(r, r->p, "Invalid control character at");
        }
        if (c != '\\') {
            vstr_add_byte(&vstr, c);
            ++r->p;
            continue;
        }
        const uint8_t *escape_start = r->p;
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

bool is_digit(const reader_t *r, const uint8_t *q) { return q < r->end && *q >= '0' && *q <= '9'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
kt_obj_t read_number(reader_t *r) {
    const uint8_t *begin = r->p, *q = r->p;
    if (*q == '-') {
        ++q;
    }
    if (!is_digit(r, q)) {
        raise_at(r, begin, "Expecting value");
    }
    if (*q == '0') {
        ++q;
    } else {
        while (is_digit(r, q)) ++q;
    }
    bool is_float = false;
    if (q < r->end && *q == '.' && is_digit(r, q + 1)) {
        is_float = true;
        q += 2;
        while (is_digit(r, q)) ++q;
    }
    if (q < r->end && (*q == 'e' || *q == 'E')) {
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
        if (r->p >= r->end || *r->p != '"') {
            raise_at(r, r->p, "Expecting property name enclosed in double quotes");
        }
        kt_obj_t key = read_string(r);
        expect(r, ':', "Expecting ':' delimiter");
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
    kt_cstack_check(); // nesting depth is bounded by the machine stack
    skip_space(r);
    if (r->p >= r->end) {
        raise_at(r, r->p, "Expecting value");
    }
    switch (*r->p) {
        case '{': return read_object(r);
        case '[': return read_array(r);
        case '"': return read_string(r);
        default: break;
    }
    if (take_word(r, "null")) return kt_const_none;
    if (take_word(r, "true")) return kt_const_true;
    if (take_word(r, "false")) return kt_const_false;
    if (take_word(r, "NaN")) return kt_obj_new_float(__builtin_nanf(""));
    if (take_word(r, "Infinity")) return kt_obj_new_float(__builtin_inff());
    if (take_word(r, "-Infinity")) return kt_obj_new_float(-__builtin_inff());
    return read_number(r);
}

kt_obj_t json_loads(kt_obj_t text) {
    size_t len;
    const uint8_t *data;
    if (kt_obj_is_str(text)) {
        data = (const uint8_t *)kt_obj_str_get_data(text, &len);
    } else {
        kt_buffer_info_t info;
        kt_get_buffer_raise(text, &info, KT_BUFFER_READ);
        data = (const uint8_t *)info.buf;
        len = info.len;
    }
    reader_t r = {data, data, data + len};
    kt_obj_t value = read_value(&r);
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
    return json_loads(kt_call_method_n_kw(0, 0, dest));
}
KT_DEFINE_CONST_FUN_OBJ_1(json_load_obj, json_load);

constinit const kt_rom_map_elem_t json_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_json)},
    {KT_ROM_QSTR(KT_QSTR_dump), KT_ROM_PTR(&json_dump_obj)},
    {KT_ROM_QSTR(KT_QSTR_dumps), KT_ROM_PTR(&json_dumps_obj)},
    {KT_ROM_QSTR(KT_QSTR_load), KT_ROM_PTR(&json_load_obj)},
    {KT_ROM_QSTR(KT_QSTR_loads), KT_ROM_PTR(&json_loads_obj)},
    {KT_ROM_QSTR(KT_QSTR_JSONDecodeError), KT_ROM_PTR(&kt_type_json_JSONDecodeError)},
};
KT_DEFINE_CONST_DICT(json_module_globals, json_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(json_module, json_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_json, json_module);
