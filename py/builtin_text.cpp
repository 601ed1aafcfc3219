// The built-in functions that turn an object into text by a protocol of its own: format (the
// __format__ protocol) and ascii (repr with every character beyond ASCII escaped).

#include "py/builtins.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

kt_obj_t builtin_format(size_t n_args, const kt_obj_t *args) {
    return kt_obj_format(args[0], n_args > 1 ? args[1] : KT_OBJ_NULL);
}

// A code point beyond ASCII as Python writes it in an escape: \xhh, \uhhhh or \Uhhhhhhhh.
void add_escape(vstr_t *out, kt_uint_t c) {
    char buf[12];
    int digits = c < 0x100 ? 2 : c < 0x10000 ? 4 : 8;
    buf[0] = '\\';
    buf[1] = digits == 2 ? 'x' : digits == 4 ? 'u' : 'U';
    for (int i = 0; i < digits; ++i) {
        buf[2 + i] = "0123456789abcdef"[(c >> (4 * (digits - 1 - i))) & 0xf];
    }
    vstr_add_strn(out, buf, (size_t)(2 + digits));
}

kt_obj_t builtin_ascii(kt_obj_t o) {
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 16, &print);
    kt_obj_print_helper(&print, o, PRINT_REPR);
    vstr_t out;
    vstr_init(&out, text.len);
    const uint8_t *p = (const uint8_t *)text.buf, *top = p + text.len;
    while (p < top) {
        if (*p < 0x80) {
            vstr_add_byte(&out, *p++);
            continue;
        }
        add_escape(&out, utf8_get_char(p));
        p = utf8_next_char(p);
    }
    vstr_clear(&text);
    return kt_obj_new_str_from_utf8_vstr(&out);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_format_obj, 1, 2, builtin_format);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_ascii_obj, builtin_ascii);
