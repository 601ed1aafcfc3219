// bool: False and True are immediate words and take part in arithmetic as 0 and 1.

#include "py/obj.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/print.h"

namespace {

void bool_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    bool value = self == kt_const_true;
    if (kind == PRINT_JSON) {
        kt_print_str(print, value ? "true" : "false");
    } else {
        kt_print_str(print, value ? "True" : "False");
    }
}

kt_obj_t bool_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    if (n_kw != 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("bool() takes no keyword arguments"));
    }
    if (n_args > 1) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("bool expected at most 1 argument, got %d"), (int)n_args);
    }
    return kt_obj_new_bool(n_args == 1 && kt_obj_is_true(args[0]));
}

// The unary operators of the integers 0 and 1; len() is refused.
kt_obj_t bool_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_int_t v = self == kt_const_true;
    switch (op) {
        case KT_UNARY_OP_LEN:
            return KT_OBJ_NULL;
        case KT_UNARY_OP_BOOL:
            return self;
        case KT_UNARY_OP_NEGATIVE:
            return kt_obj_new_small_int(-v);
        case KT_UNARY_OP_INVERT:
            return kt_obj_new_small_int(~v);
        case KT_UNARY_OP_POSITIVE:
        case KT_UNARY_OP_ABS:
        case KT_UNARY_OP_HASH:
        case KT_UNARY_OP_INT_MAYBE:
            return kt_obj_new_small_int(v);
        default:
            return KT_OBJ_NULL;
    }
}

// The binary operators of 0 or 1 with the right operand unchanged. Equality is answered here;
// the arithmetic goes through the runtime's operator dispatch, which treats bools as ints.
kt_obj_t bool_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_obj_t as_int = kt_obj_new_small_int(lhs == kt_const_true);
    if (op == KT_BINARY_OP_EQUAL || op == KT_BINARY_OP_NOT_EQUAL) {
        return kt_obj_equal_not_equal(op, as_int, rhs);
    }
    return KT_OBJ_NULL;
}

} // namespace

// bool derives from int, so isinstance(True, int) holds.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_bool, KT_QSTR_bool, KT_TYPE_FLAG_EQ_ANY_TYPE | KT_TYPE_FLAG_JSON, make_new,
                         bool_make_new, print, bool_print, unary_op, bool_unary_op, binary_op, bool_binary_op, attr,
                         kt_obj_int_attr, locals_dict, &kt_int_locals_dict, parent, &kt_type_int);
