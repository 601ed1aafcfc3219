// str.maketrans and str.translate: tables mapping code points to code points, texts or None;
// bytes.maketrans and bytes.translate: 256-byte tables.

#include "py/argcheck.h"
#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objstr_internal.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Builds translation tables and applies them, with one scheme for text and another for bytes. Text
// tables made here are dicts with integer code points as keys; str_translate looks up each code
// point through translation_of, which also accepts other subscriptable objects, and appends the
// outcome to a growing buffer. Byte tables are 256 bytes indexed by the byte value, with deletions
// held apart in an array of flags, because a byte table has no way to say None.
kt_obj_t code_point_key(unichar c) { return kt_obj_new_small_int((kt_int_t)c); }

// The code points of a text, in order.
template <typename F> void each_code_point(kt_obj_t text, F f) {
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data(text, &len);
    for (const uint8_t *p = data, *top = data + len; p < top; p = utf8_next_char(p)) {
        f(utf8_get_char(p));
    }
}

size_t code_points(kt_obj_t text) {
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data(text, &len);
    return utf8_charlen(data, len);
}

kt_obj_t one_table(kt_obj_t mapping) {
    if (!kt_obj_is_dict_or_ordereddict(mapping)) {
        kt_raise_TypeError(KT_ERROR_TEXT("if you give only one argument to maketrans it must be a dict"));
    }
    // Entries go into a new dict, so the caller's mapping is left as it was.
    kt_obj_t table = kt_obj_new_dict(0);
    size_t cur = 0;
    kt_map_elem_t *e;
    while ((e = kt_dict_iter_next((kt_obj_dict_t *)KT_OBJ_TO_PTR(mapping), &cur)) != nullptr) {
        kt_obj_t key = e->key;
        if (kt_obj_is_str(key)) {
            if (code_points(key) != 1) {
                kt_raise_ValueError(KT_ERROR_TEXT("string keys in translate table must be of length 1"));
            }
            size_t len;
            // A one-character key becomes its number, so 'a' and 97 in the same mapping both land
            // on key 97, and the one visited later wins.
            key = code_point_key(utf8_get_char((const uint8_t *)kt_obj_str_get_data(key, &len)));
        } else if (!kt_obj_is_small_int(key) && !kt_obj_is_exact_type(key, &kt_type_int)) {
            kt_raise_TypeError(KT_ERROR_TEXT("keys in translate table must be strings or integers"));
        }
        // Values are stored unchecked; str_translate tests a value only when a character maps to
        // it.
        kt_obj_dict_store(table, key, e->value);
    }
    return table;
}

// str.maketrans(mapping) or str.maketrans(from, to[, deleted]).
kt_obj_t str_maketrans(size_t n_args, const kt_obj_t *args) {
    if (n_args == 1) {
        return one_table(args[0]);
    }
    if (!kt_obj_is_str(args[0]) || !kt_obj_is_str(args[1])) {
        kt_raise_TypeError(KT_ERROR_TEXT("maketrans arguments must be strings"));
    }
    // Counts code points, not bytes, so 'é' may be paired with 'e'. The loop below relies on this:
    // it moves through the second text without testing for its end.
    if (code_points(args[0]) != code_points(args[1])) {
        kt_raise_ValueError(KT_ERROR_TEXT("the first two maketrans arguments must have equal length"));
    }
    kt_obj_t table = kt_obj_new_dict(0);
    size_t to_len;
    const uint8_t *to = (const uint8_t *)kt_obj_str_get_data(args[1], &to_len);
    // Both texts advance in step. A repeated character keeps its last partner: from 'aa' to 'xy'
    // maps 97 to 121.
    each_code_point(args[0], [&](unichar c) {
        kt_obj_dict_store(table, code_point_key(c), code_point_key(utf8_get_char(to)));
        to = utf8_next_char(to);
    });
    if (n_args > 2) {
        if (!kt_obj_is_str(args[2])) {
            kt_raise_TypeError(KT_ERROR_TEXT("maketrans arguments must be strings"));
        }
        // Stored after the pairs, so deletion wins: with 'ab', 'xy' and 'a', 97 maps to None and
        // 98 still to 121.
        each_code_point(args[2], [&](unichar c) { kt_obj_dict_store(table, code_point_key(c), kt_const_none); });
    }
    return table;
}

// table[c], or KT_OBJ_NULL when the table has no entry for it (raises LookupError).
kt_obj_t translation_of(kt_obj_t table, unichar c) {
    if (kt_obj_is_dict_or_ordereddict(table)) {
        return kt_obj_dict_get(table, code_point_key(c));
    }
    nlr_buf_t nlr;
    // Zero means the handler has just been set. If the subscript raises, control comes back here
    // with a nonzero result and the exception in nlr.ret_val.
    if (nlr_push(&nlr) == 0) {
        kt_obj_t r = kt_obj_subscr(table, code_point_key(c), KT_OBJ_SENTINEL);
        // The handler lives in this stack frame, so it must be unlinked before the normal return;
        // a raise has already unlinked it.
        nlr_pop();
        return r;
    }
    if (kt_obj_exception_match(KT_OBJ_FROM_PTR(nlr.ret_val), &kt_type_LookupError)) {
        return KT_OBJ_NULL;
    }
    // Anything but a LookupError is a real failure of the table, and is passed on to the next
    // outer handler.
    nlr_jump(nlr.ret_val);
}

void add_code_point(vstr_t *out, kt_obj_t value) {
    kt_int_t c = kt_obj_get_int(value);
    // Tested while the value is still signed and full width, before the cast to unichar could turn
    // a bad number into another one.
    if (c < 0 || c > 0x10ffff) {
        kt_raise_ValueError(KT_ERROR_TEXT("character mapping must be in range(0x110000)"));
    }
    vstr_add_char(out, (unichar)c);
}

kt_obj_t str_translate(kt_obj_t self, kt_obj_t table) {
    size_t len;
    const uint8_t *data = kt_str_self_data(self, &len);
    vstr_t out;
    // len is only a starting capacity; the result outgrows it when characters map to longer texts.
    vstr_init(&out, len);
    for (const uint8_t *p = data, *top = data + len; p < top;) {
        const uint8_t *next = utf8_next_char(p);
        kt_obj_t to = translation_of(table, utf8_get_char(p));
        // No entry means the character stays, so its original bytes are copied.
        if (to == KT_OBJ_NULL) {
            vstr_add_strn(&out, (const char *)p, (size_t)(next - p));
        } else if (kt_obj_is_str(to)) {
            size_t to_len;
            const char *text = kt_obj_str_get_data(to, &to_len);
            vstr_add_strn(&out, text, to_len);
        } else if (kt_obj_is_small_int(to) || kt_obj_is_exact_type(to, &kt_type_int)) {
            add_code_point(&out, to);
        } else if (to != kt_const_none) {
            kt_raise_TypeError(KT_ERROR_TEXT("character mapping must return integer, None or str"));
        }
        p = next;
    }
    return kt_obj_new_str_from_utf8_vstr(&out);
}

// ---- bytes ----

// The bytes of a bytes-like argument; text lends its bytes too, but is refused here.
kt_buffer_info_t bytes_of(kt_obj_t o) {
    if (kt_obj_is_str(o)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("a bytes-like object is required, not '%s'"), kt_obj_get_type_str(o));
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(o, &info, KT_BUFFER_READ);
    return info;
}

// maketrans(from, to): the table that maps each byte of from to the byte of to at its place.
kt_obj_t bytes_maketrans(kt_obj_t from, kt_obj_t to) {
    kt_buffer_info_t a = bytes_of(from), b = bytes_of(to);
    if (a.len != b.len) {
        kt_raise_ValueError(KT_ERROR_TEXT("maketrans arguments must have same length"));
    }
    uint8_t table[256];
    // Starts as the identity, so bytes that from does not mention map to themselves.
    for (size_t i = 0; i < 256; ++i) {
        table[i] = (uint8_t)i;
    }
    // The equal lengths keep both reads in bounds. As in the text form, the last of repeated bytes
    // wins.
    for (size_t i = 0; i < a.len; ++i) {
        table[((const uint8_t *)a.buf)[i]] = ((const uint8_t *)b.buf)[i];
    }
    return kt_obj_new_bytes(table, sizeof(table));
}

// translate(table, delete=b''): the bytes not in delete, each mapped through table (None keeps
// them as they are).
kt_obj_t bytes_translate(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_table, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_delete, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // Stays null when the table is None, and the loop below then copies the bytes unmapped.
    const uint8_t *table = nullptr;
    if (vals[0].u_obj != kt_const_none) {
        kt_buffer_info_t t = bytes_of(vals[0].u_obj);
        // With exactly 256 entries, table[b] is in range for every byte value, so the loop needs
        // no check.
        if (t.len != 256) {
            kt_raise_ValueError(KT_ERROR_TEXT("translation table must be 256 characters long"));
        }
        table = (const uint8_t *)t.buf;
    }
    bool deleted[256] = {};
    // KT_OBJ_NULL marks an omitted argument; an explicit None is not the same and goes on to
    // bytes_of.
    if (vals[1].u_obj != KT_OBJ_NULL) {
        kt_buffer_info_t d = bytes_of(vals[1].u_obj);
        for (size_t i = 0; i < d.len; ++i) {
            deleted[((const uint8_t *)d.buf)[i]] = true;
        }
    }
    kt_buffer_info_t self = bytes_of(args[0]);
    vstr_t out;
    vstr_init(&out, self.len);
    for (size_t i = 0; i < self.len; ++i) {
        uint8_t b = ((const uint8_t *)self.buf)[i];
        // Tests the byte before mapping. With a table that turns a into b and delete=b'b', the
        // input b'ab' gives b'b': the mapped a stays and the original b goes.
        if (!deleted[b]) {
            vstr_add_byte(&out, table != nullptr ? table[b] : b);
        }
    }
    return kt_str_new_like_from_vstr(args[0], &out);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_2(bytes_maketrans_fun_obj, bytes_maketrans);
// Wrapped as a static method, so the function receives just the two arguments and no self.
KT_CONSTINIT const kt_obj_static_class_method_t kt_bytes_maketrans_obj = {{&kt_type_staticmethod},
                                                                       KT_ROM_PTR(&bytes_maketrans_fun_obj)};
// The minimum of 2 counts self, which bytes_translate steps over with args + 1 when parsing.
KT_DEFINE_CONST_FUN_OBJ_KW(kt_bytes_translate_obj, 2, bytes_translate);

// The count from 1 to 3 picks the form: one argument is a mapping, two or three are texts.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(str_maketrans_fun_obj, 1, 3, str_maketrans);
KT_CONSTINIT const kt_obj_static_class_method_t kt_str_maketrans_obj = {{&kt_type_staticmethod},
                                                                     KT_ROM_PTR(&str_maketrans_fun_obj)};
KT_DEFINE_CONST_FUN_OBJ_2(kt_str_translate_obj, str_translate);
