// The built-in functions that ask one object about itself: callable, hash, id, len, repr, chr
// and ord.

#include "py/builtins.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Answers built-in calls about a single object, keeping no state between calls. Most of the
// functions hand the object straight to the runtime and return its answer. chr and ord do their
// own work as each other's inverse: chr encodes one code point as UTF-8, and ord decodes it again,
// or takes the value of a single byte from a buffer.
kt_obj_t builtin_callable(kt_obj_t o) {
    // A class is called to make an instance, whatever its own type record offers.
    return kt_obj_new_bool(kt_obj_is_callable(o) || kt_obj_is_type(o));
}

kt_obj_t builtin_hash(kt_obj_t o) { return kt_unary_op(KT_UNARY_OP_HASH, o); }
kt_obj_t builtin_id(kt_obj_t o) { return kt_obj_id(o); }
kt_obj_t builtin_len(kt_obj_t o) { return kt_obj_len(o); }

kt_obj_t builtin_repr(kt_obj_t o) { return kt_obj_text(o, PRINT_REPR); }

kt_obj_t builtin_chr(kt_obj_t o) {
    kt_int_t c = kt_obj_get_int(o);
    // Must come before the cast to unsigned below, which would turn a negative number into a huge
    // one.
    if (c < 0 || c > 0x10ffff) {
        kt_raise_ValueError(KT_ERROR_TEXT("chr() arg not in range(0x110000)"));
    }
    // Four bytes hold the UTF-8 form of the largest code point accepted, 0x10ffff.
    VSTR_FIXED(v, 4);
    vstr_add_char(&v, (kt_uint_t)c);
    return kt_obj_new_qstr(qstr_from_strn(vstr_str(&v), vstr_len(&v)));
}

KT_NORETURN void raise_not_a_character(size_t len) {
    kt_raise_TypeError_varg(KT_ERROR_TEXT("ord() expected a character, but string of length %d found"), (int)len);
}

kt_obj_t builtin_ord(kt_obj_t o) {
    kt_obj_t text = kt_str_native(o);
    if (kt_obj_is_str(text)) {
        size_t len;
        const uint8_t *s = (const uint8_t *)kt_obj_str_get_data(text, &len);
        // The empty case is tested first, as there is no byte to step over. Text is one character
        // when the step lands exactly on its end: c3 a9 passes with a step of 2, while "ab" stops
        // after 1 of 2 bytes.
        if (len == 0 || utf8_next_char(s) != s + len) {
            raise_not_a_character(utf8_charlen(s, len));
        }
        return kt_obj_new_small_int((kt_int_t)utf8_get_char(s));
    }
    kt_buffer_info_t info;
    if (!kt_get_buffer(text, &info, KT_BUFFER_READ)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("ord() expected string of length 1, but %s found"),
                                kt_obj_get_type_str(o));
    }
    // In a buffer the bytes are counted, not characters.
    if (info.len != 1) {
        raise_not_a_character(info.len);
    }
    return kt_obj_new_small_int(((const uint8_t *)info.buf)[0]);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_callable_obj, builtin_callable);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_hash_obj, builtin_hash);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_id_obj, builtin_id);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_len_obj, builtin_len);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_repr_obj, builtin_repr);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_chr_obj, builtin_chr);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_ord_obj, builtin_ord);
