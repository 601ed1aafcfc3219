// Integer objects (provisional 64-bit form).

#include "py/objint.h"

#include <cstring>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/print.h"

namespace {

long long int_value(kt_obj_t o) {
    if (kt_obj_is_small_int(o)) {
        return kt_obj_small_int_value(o);
    }
    return ((const kt_obj_int_t *)KT_OBJ_TO_PTR(o))->val;
}

bool is_int(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

void int_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    char stack_buf[16];
    char *buf = stack_buf;
    size_t buf_size = sizeof(stack_buf);
    size_t fmt_size;
    char *text = kt_obj_int_formatted(&buf, &buf_size, &fmt_size, self, 10, nullptr, 'a', 0);
    print->print_strn(print->data, text, fmt_size);
    if (buf != stack_buf) {
        m_del(char, buf, buf_size);
    }
}

kt_obj_t int_unary_op(kt_unary_op_t op, kt_obj_t self) {
    long long v = int_value(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(v != 0);
        case KT_UNARY_OP_HASH:
            return kt_obj_new_small_int((kt_int_t)(v ^ (v >> 32)) >> 1);
        case KT_UNARY_OP_INT_MAYBE:
            return self;
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t int_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (!is_int(rhs)) {
        return KT_OBJ_NULL;
    }
    long long a = int_value(lhs), b = int_value(rhs);
    switch (op) {
        case KT_BINARY_OP_EQUAL:
            return kt_obj_new_bool(a == b);
        case KT_BINARY_OP_LESS:
            return kt_obj_new_bool(a < b);
        case KT_BINARY_OP_MORE:
            return kt_obj_new_bool(a > b);
        default:
            return KT_OBJ_NULL;
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_int, KT_QSTR_int, KT_TYPE_FLAG_JSON, print, int_print, unary_op, int_unary_op,
                         binary_op, int_binary_op);

kt_obj_t kt_obj_new_int_from_ll(long long value) {
    if (value >= KT_SMALL_INT_MIN && value <= KT_SMALL_INT_MAX) {
        return kt_obj_new_small_int((kt_int_t)value);
    }
    kt_obj_int_t *o = kt_obj_malloc(kt_obj_int_t, &kt_type_int);
    o->val = value;
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_obj_new_int(kt_int_t value) { return kt_obj_new_int_from_ll(value); }
kt_obj_t kt_obj_new_int_from_uint(kt_uint_t value) { return kt_obj_new_int_from_ll((long long)value); }

kt_int_t kt_obj_int_get_checked(kt_obj_t self) {
    long long v = int_value(self);
    if (v < INT32_MIN || v > INT32_MAX) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("overflow converting long int to machine word"));
    }
    return (kt_int_t)v;
}

kt_int_t kt_obj_int_get_truncated(kt_obj_t self) { return (kt_int_t)(uint32_t)(unsigned long long)int_value(self); }

int kt_obj_int_sign(kt_obj_t self) {
    long long v = int_value(self);
    return v < 0 ? -1 : v > 0;
}

size_t kt_int_format_size(size_t num_bits, int base, const char *prefix, char comma) {
    size_t digits = num_bits; // base 2 is the worst case
    if (base == 8) {
        digits = (num_bits + 2) / 3;
    } else if (base == 10) {
        digits = num_bits * 31 / 100 + 1;
    } else if (base == 16) {
        digits = (num_bits + 3) / 4;
    }
    size_t separators = comma ? digits / 3 : 0;
    return digits + separators + (prefix ? std::strlen(prefix) : 0) + 2; // sign and NUL
}

char *kt_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, kt_obj_t self, int base,
                           const char *prefix, char base_char, char comma) {
    long long v = int_value(self);
    unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
    size_t bits = mag != 0 ? 64 - (size_t)__builtin_clzll(mag) : 1;
    size_t needed = kt_int_format_size(bits, base, prefix, comma);
    if (needed > *buf_size) {
        *buf = m_new(char, needed);
        *buf_size = needed;
    }
    char *end = *buf + *buf_size - 1;
    char *p = end;
    *p = '\0';
    int group = base == 10 ? 3 : 4;
    int in_group = 0;
    do {
        if (comma && in_group == group) {
            *--p = comma;
            in_group = 0;
        }
        unsigned d = (unsigned)(mag % (unsigned)base);
        *--p = (char)(d < 10 ? '0' + d : base_char + d - 10);
        mag /= (unsigned)base;
        ++in_group;
    } while (mag != 0);
    if (prefix != nullptr) {
        size_t n = std::strlen(prefix);
        p -= n;
        std::memcpy(p, prefix, n);
    }
    if (v < 0) {
        *--p = '-';
    }
    *fmt_size = (size_t)(end - p);
    return p;
}
