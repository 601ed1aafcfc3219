// The padding methods of str and bytes: center, ljust, rjust, zfill and expandtabs. Widths and
// columns count code points in text and bytes in bytes.

#include <cstring>

#include "py/argcheck.h"
#include "py/objstr_internal.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

size_t units(bool is_text, const uint8_t *data, size_t len) { return is_text ? utf8_charlen(data, len) : len; }

// The fill argument: one code point of text, or a bytes value of one byte.
void fill_arg(kt_obj_t self, size_t n_args, const kt_obj_t *args, const uint8_t **fill, size_t *fill_len) {
    static const uint8_t space = ' ';
    *fill = &space;
    *fill_len = 1;
    if (n_args < 3) {
        return;
    }
    *fill = kt_str_arg_data(self, args[2], fill_len);
    if (units(kt_obj_is_str(self), *fill, *fill_len) != 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("the fill character must be exactly one character long"));
    }
}

void write_fill(char *w, const uint8_t *fill, size_t fill_len, size_t count) {
    if (fill_len == 1) {
        std::memset(w, *fill, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(w + i * fill_len, fill, fill_len);
    }
}

// How many characters self's text (data, len) falls short of the width; 0 when it does not.
size_t shortfall(kt_obj_t self, kt_obj_t width_in, const uint8_t **data, size_t *len) {
    kt_int_t width = kt_obj_get_int(width_in);
    *data = kt_str_self_data(self, len);
    size_t chars = units(kt_obj_is_str(self), *data, *len);
    return width > 0 && chars < (size_t)width ? (size_t)width - chars : 0;
}

// self padded to width with before_share(pad) fill characters before it and the rest after.
kt_obj_t pad(size_t n_args, const kt_obj_t *args, size_t (*before_share)(size_t pad)) {
    kt_obj_t self = args[0];
    const uint8_t *fill;
    size_t fill_len;
    fill_arg(self, n_args, args, &fill, &fill_len);
    const uint8_t *data;
    size_t len;
    size_t count = shortfall(self, args[1], &data, &len);
    if (count == 0) {
        return kt_str_unchanged(self);
    }
    size_t before = before_share(count);
    vstr_t out;
    vstr_init_len(&out, m_size_add(m_size_mul(count, fill_len), len));
    write_fill(out.buf, fill, fill_len, before);
    std::memcpy(out.buf + before * fill_len, data, len);
    write_fill(out.buf + before * fill_len + len, fill, fill_len, count - before);
    return kt_str_new_like_from_vstr(self, &out);
}

// center puts the smaller half of an odd padding before the text.
size_t half(size_t pad) { return pad / 2; }
size_t none(size_t) { return 0; }
size_t all(size_t pad) { return pad; }

kt_obj_t str_center(size_t n_args, const kt_obj_t *args) { return pad(n_args, args, half); }
kt_obj_t str_ljust(size_t n_args, const kt_obj_t *args) { return pad(n_args, args, none); }
kt_obj_t str_rjust(size_t n_args, const kt_obj_t *args) { return pad(n_args, args, all); }

// Zeros after the sign, if the text starts with one.
kt_obj_t str_zfill(kt_obj_t self, kt_obj_t width_in) {
    const uint8_t *data;
    size_t len;
    size_t zeros = shortfall(self, width_in, &data, &len);
    if (zeros == 0) {
        return kt_str_unchanged(self);
    }
    size_t sign = len != 0 && (data[0] == '+' || data[0] == '-') ? 1 : 0;
    vstr_t out;
    vstr_init_len(&out, m_size_add(len, zeros));
    std::memcpy(out.buf, data, sign);
    std::memset(out.buf + sign, '0', zeros);
    std::memcpy(out.buf + sign + zeros, data + sign, len - sign);
    return kt_str_new_like_from_vstr(self, &out);
}

kt_obj_t str_expandtabs(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_tabsize, KT_ARG_INT, {.u_int = 8}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_int_t tabsize = vals[0].u_int;
    kt_obj_t self = args[0];
    bool is_text = kt_obj_is_str(self);
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    vstr_t out;
    vstr_init(&out, len);
    size_t column = 0;
    for (size_t i = 0; i < len; ++i) {
        uint8_t b = data[i];
        if (b == '\t') {
            if (tabsize > 0) {
                size_t spaces = (size_t)tabsize - column % (size_t)tabsize;
                for (size_t k = 0; k < spaces; ++k) {
                    vstr_add_byte(&out, ' ');
                }
                column += spaces;
            }
            continue;
        }
        vstr_add_byte(&out, b);
        if (b == '\n' || b == '\r') {
            column = 0;
        } else if (!is_text || !utf8_is_continuation(b)) {
            ++column;
        }
    }
    return kt_str_new_like_from_vstr(self, &out);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_center_obj, 2, 3, str_center);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_ljust_obj, 2, 3, str_ljust);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_str_rjust_obj, 2, 3, str_rjust);
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_zfill_obj, str_zfill);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_str_expandtabs_obj, 1, str_expandtabs);
