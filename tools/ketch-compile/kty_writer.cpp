// The .kty writer. Deep constant tuples and deep nests of functions are written without
// recursion, as the loader reads them.

#include "tools/ketch-compile/kty_writer.h"

#include <cstdio>

#include "py/bcformat.h"
#include "py/misc.h"
#include "py/objcomplex.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/persistentcode.h"
#include "py/print.h"

namespace {

// Turns a compiled module into bytes appended to a growing buffer. kty_write sets the order: four
// header bytes, the two table sizes, the qstrs, the constants, then the tree of code blocks. The
// put_ helpers append one piece each, and lengths and counts go through put_uint ahead of what
// they measure. Nothing is taken back when a piece raises, so the buffer is complete only once
// kty_write returns.
void put_uint(vstr_t *out, size_t v) {
    byte buf[KT_ENCODE_UINT_MAX_BYTES];
    size_t n = kt_encode_uint(buf, (kt_uint_t)v);
    vstr_add_strn(out, (const char *)buf, n);
}

void put_text(vstr_t *out, const char *text, size_t len) {
    put_uint(out, len);
    vstr_add_strn(out, text, len);
}

void put_header(vstr_t *out) {
    vstr_add_byte(out, KT_KTY_MAGIC);
    vstr_add_byte(out, KT_KTY_VERSION);
    vstr_add_byte(out, (KT_KTY_ARCH_NONE << 2) | KT_KTY_SUB_VERSION);
    vstr_add_byte(out, KT_KTY_SMALL_INT_BITS);
}

// The low bit tells the two forms apart: odd is a static number, even is twice the length of the
// text that follows. Static qstr 5 is written as 11; a three-byte name is written as 6, its bytes,
// and a zero that the length leaves out.
void put_qstr(vstr_t *out, qstr q) {
    if (q < KT_QSTR_STATIC_COUNT) {
        put_uint(out, 2 * q + 1); // the static pool's numbers are fixed
        return;
    }
    size_t len;
    const char *text = qstr_data(q, &len);
    put_uint(out, 2 * len);
    vstr_add_strn(out, text, len);
    vstr_add_byte(out, 0);
}

// Enough digits for a single-precision float to read back as the same value.
size_t float_text(char *buf, size_t size, kt_float_t f) { return (size_t)snprintf(buf, size, "%.9g", (double)f); }

void put_float(vstr_t *out, byte type, kt_float_t f) {
    char buf[32];
    vstr_add_byte(out, type);
    put_text(out, buf, float_text(buf, sizeof(buf), f));
}

void put_complex(vstr_t *out, const kt_obj_complex_t *c) {
    char buf[72];
    size_t n = float_text(buf, sizeof(buf), c->real);
    // Starts at n, over the first text's terminating zero. The forced sign keeps the parts
    // separable: 1.5 and 2 give 1.5+2j.
    int m = snprintf(buf + n, sizeof(buf) - n, "%+.9gj", (double)c->imag);
    vstr_add_byte(out, KT_PERSISTENT_OBJ_COMPLEX);
    put_text(out, buf, n + (size_t)m);
}

void put_int(vstr_t *out, kt_obj_t o) {
    vstr_t digits;
    kt_print_t print;
    // The digits are collected apart because their length has to be written before them.
    vstr_init_print(&digits, 16, &print);
    kt_obj_print_helper(&print, o, PRINT_REPR);
    vstr_add_byte(out, KT_PERSISTENT_OBJ_INT);
    put_text(out, digits.buf, digits.len);
    vstr_clear(&digits);
}

// A constant that is not a tuple.
void put_scalar(vstr_t *out, kt_obj_t o) {
    if (o == kt_const_none || o == kt_const_false || o == kt_const_true || o == kt_const_ellipsis) {
        vstr_add_byte(out, o == kt_const_none    ? KT_PERSISTENT_OBJ_NONE
                           : o == kt_const_false ? KT_PERSISTENT_OBJ_FALSE
                           : o == kt_const_true  ? KT_PERSISTENT_OBJ_TRUE
                                                 : KT_PERSISTENT_OBJ_ELLIPSIS);
        return;
    }
    const kt_obj_type_t *type = kt_obj_get_type(o);
    if (type == &kt_type_str || type == &kt_type_bytes) {
        size_t len;
        const char *data = kt_obj_str_get_data_no_check(o, &len);
        vstr_add_byte(out, type == &kt_type_str ? KT_PERSISTENT_OBJ_STR : KT_PERSISTENT_OBJ_BYTES);
        put_text(out, data, len);
        vstr_add_byte(out, 0);
    } else if (type == &kt_type_int) {
        put_int(out, o);
    } else if (kt_obj_is_float(o)) {
        put_float(out, KT_PERSISTENT_OBJ_FLOAT, kt_obj_float_get(o));
    } else if (type == &kt_type_complex) {
        put_complex(out, (const kt_obj_complex_t *)KT_OBJ_TO_PTR(o));
    } else {
        kt_raise_msg_varg(&kt_type_ValueError, KT_ERROR_TEXT("a constant of type '%q' cannot be written"), type->name);
    }
}

// Tuples in pre-order: the type, the count, then each item, with an explicit stack of the
// tuples being written and the next item of each.
struct tuple_frame_t {
    const kt_obj_tuple_t *tuple;
    size_t next;
};

// For ((1, 2), 3) this writes tuple 2, tuple 2, 1, 2, 3: the inner tuple is pushed above the outer
// one, which resumes at 3 once the inner one is popped. A constant that is no tuple never touches
// the stack.
void put_constant(vstr_t *out, kt_obj_t o) {
    tuple_frame_t *stack = nullptr;
    size_t depth = 0, alloc = 0;
    for (;;) {
        if (kt_obj_is_exact_type(o, &kt_type_tuple)) {
            const kt_obj_tuple_t *t = (const kt_obj_tuple_t *)KT_OBJ_TO_PTR(o);
            vstr_add_byte(out, KT_PERSISTENT_OBJ_TUPLE);
            put_uint(out, t->len);
            if (depth == alloc) {
                alloc = alloc ? 2 * alloc : 8;
                stack = (tuple_frame_t *)m_realloc(stack, alloc * sizeof(tuple_frame_t));
            }
            stack[depth++] = {t, 0};
        } else {
            put_scalar(out, o);
        }
        // A loop, since the last item of an inner tuple may also complete the tuples around it. An
        // empty tuple is popped here in the same round that pushed it.
        while (depth > 0 && stack[depth - 1].next == stack[depth - 1].tuple->len) {
            --depth;
        }
        if (depth == 0) {
            m_free(stack);
            return;
        }
        o = stack[depth - 1].tuple->items[stack[depth - 1].next++];
    }
}

void put_code_entry(vstr_t *out, const kt_raw_code_t *rc) {
    if (rc->kind != KT_CODE_BYTECODE) {
        kt_raise_ValueError(KT_ERROR_TEXT("only bytecode can be written"));
    }
    // The length sits above the kind and the child flag in one number. A leaf has the flag clear
    // and no child count after its code.
    size_t kind_len = ((size_t)rc->fun_data_len << KT_KTY_KIND_LEN_SHIFT) | KT_KTY_KIND_BYTECODE |
                      (rc->n_children != 0 ? KT_KTY_HAS_CHILDREN : 0);
    put_uint(out, kind_len);
    vstr_add_strn(out, (const char *)rc->fun_data, rc->fun_data_len);
    if (rc->n_children != 0) {
        put_uint(out, rc->n_children);
    }
}

void put_code_tree(vstr_t *out, const kt_raw_code_t *root) {
    const kt_raw_code_t **stack = nullptr;
    size_t depth = 0, alloc = 0;
    const kt_raw_code_t *rc = root;
    for (;;) {
        put_code_entry(out, rc);
        // Children go on the stack last first, so they come off in child-index order.
        if (depth + rc->n_children > alloc) {
            // Makes room for all the children at once: a root with two gets 2 * 2 + 8 = 12 slots.
            alloc = 2 * (depth + rc->n_children) + 8;
            stack = (const kt_raw_code_t **)m_realloc(stack, alloc * sizeof(*stack));
        }
        // With children A and B, and C inside A, B is pushed before A, so the blocks come out as
        // root, A, C, B.
        for (size_t i = rc->n_children; i-- > 0;) {
            stack[depth++] = rc->children[i];
        }
        if (depth == 0) {
            m_free(stack);
            return;
        }
        rc = stack[--depth];
    }
}

} // namespace

void kty_write(vstr_t *out, const kt_raw_code_t *rc, const kt_module_constants_t *cm, size_t n_qstr, size_t n_obj) {
    // Checked before the first byte is appended, so this failure leaves out as it was.
    if (n_qstr > KT_KTY_MAX_TABLE_ENTRIES || n_obj > KT_KTY_MAX_TABLE_ENTRIES) {
        kt_raise_ValueError(KT_ERROR_TEXT("module too big for a .kty file"));
    }
    put_header(out);
    put_uint(out, n_qstr);
    put_uint(out, n_obj);
    // Table order must be kept, because code refers to entries by index, as a prelude does for its
    // name.
    for (size_t i = 0; i < n_qstr; ++i) {
        put_qstr(out, cm->qstr_table[i]);
    }
    for (size_t i = 0; i < n_obj; ++i) {
        put_constant(out, cm->obj_table[i]);
    }
    put_code_tree(out, rc);
}
