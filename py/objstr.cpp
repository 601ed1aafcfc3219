// String and bytes objects (provisional core).

#include "py/objstr.h"

#include <cstring>

#include "py/misc.h"
#include "py/print.h"
#include "py/qstr.h"

namespace {

kt_obj_str_t *str_obj(kt_obj_t o) { return (kt_obj_str_t *)KT_OBJ_TO_PTR(o); }

void str_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    size_t len;
    const char *data = kt_obj_str_get_data(self, &len);
    bool is_bytes = kt_obj_is_exact_type(self, &kt_type_bytes);
    if (kind == PRINT_JSON) {
        print->print_strn(print->data, "\"", 1);
        print->print_strn(print->data, data, len);
        print->print_strn(print->data, "\"", 1);
    } else if ((kind == PRINT_STR || kind == PRINT_RAW) && !is_bytes) {
        print->print_strn(print->data, data, len);
    } else {
        if (is_bytes) {
            print->print_strn(print->data, "b", 1);
        }
        kt_str_print_quoted(print, (const uint8_t *)data, len, is_bytes);
    }
}

kt_obj_t str_unary_op(kt_unary_op_t op, kt_obj_t self) {
    size_t len;
    kt_obj_str_get_data(self, &len);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)len);
        case KT_UNARY_OP_HASH:
            return kt_obj_new_small_int((kt_int_t)kt_obj_str_get_hash(self));
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t str_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op == KT_BINARY_OP_EQUAL && kt_obj_get_type(lhs) == kt_obj_get_type(rhs)) {
        return kt_obj_new_bool(kt_obj_str_equal(lhs, rhs));
    }
    return KT_OBJ_NULL;
}

kt_obj_t new_str_of_type(const kt_obj_type_t *type, const char *data, size_t len) {
    char *copy = (char *)m_malloc_without_collect(len + 1);
    std::memcpy(copy, data, len);
    copy[len] = '\0';
    return kt_obj_new_str_from_buffer(type, copy, len);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_str, KT_QSTR_str, KT_TYPE_FLAG_JSON, print, str_print, unary_op, str_unary_op,
                         binary_op, str_binary_op);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_bytes, KT_QSTR_bytes, KT_TYPE_FLAG_NONE, print, str_print, unary_op, str_unary_op,
                         binary_op, str_binary_op);

kt_obj_t kt_obj_new_str_from_buffer(const kt_obj_type_t *type, char *data, size_t len) {
    kt_obj_str_t *o = kt_obj_malloc(kt_obj_str_t, type);
    o->len = len;
    o->data = (const uint8_t *)data;
    o->hash = qstr_compute_hash(data, len);
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_obj_new_str(const char *data, size_t len) { return new_str_of_type(&kt_type_str, data, len); }
kt_obj_t kt_obj_new_bytes(const uint8_t *data, size_t len) {
    return new_str_of_type(&kt_type_bytes, (const char *)data, len);
}

const char *kt_obj_str_get_data(kt_obj_t self, size_t *len) {
    if (kt_obj_is_qstr(self)) {
        return qstr_data(kt_obj_qstr_value(self), len);
    }
    *len = str_obj(self)->len;
    return (const char *)str_obj(self)->data;
}

bool kt_obj_str_equal(kt_obj_t a, kt_obj_t b) {
    if (kt_obj_is_qstr(a) && kt_obj_is_qstr(b)) {
        return a == b; // one number per distinct text
    }
    size_t la, lb;
    const char *da = kt_obj_str_get_data(a, &la);
    const char *db = kt_obj_str_get_data(b, &lb);
    return la == lb && std::memcmp(da, db, la) == 0;
}

size_t kt_obj_str_get_hash(kt_obj_t self) {
    if (kt_obj_is_qstr(self)) {
        return qstr_hash(kt_obj_qstr_value(self));
    }
    kt_obj_str_t *s = str_obj(self);
    if (s->hash == 0) {
        s->hash = qstr_compute_hash((const char *)s->data, s->len);
    }
    return s->hash;
}

void kt_str_print_quoted(const kt_print_t *print, const uint8_t *data, size_t len, bool is_bytes) {
    // Single quotes unless the text has a single quote and no double quote.
    bool has_single = std::memchr(data, '\'', len) != nullptr;
    bool has_double = std::memchr(data, '"', len) != nullptr;
    char quote = (has_single && !has_double) ? '"' : '\'';
    kt_printf(print, "%c", quote);
    for (size_t i = 0; i < len; ++i) {
        uint8_t c = data[i];
        if (c == (uint8_t)quote || c == '\\') {
            kt_printf(print, "\\%c", c);
        } else if (c >= 0x20 && c < 0x7f) {
            print->print_strn(print->data, (const char *)&data[i], 1);
        } else if (c == '\n') {
            kt_print_str(print, "\\n");
        } else if (c == '\r') {
            kt_print_str(print, "\\r");
        } else if (c == '\t') {
            kt_print_str(print, "\\t");
        } else if (c >= 0x80 && !is_bytes) {
            print->print_strn(print->data, (const char *)&data[i], 1); // UTF-8 passes through
        } else {
            kt_printf(print, "\\x%02x", c);
        }
    }
    kt_printf(print, "%c", quote);
}
