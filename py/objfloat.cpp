// float (provisional core: printing, equality, hashing, truth). Floats live in the object word.

#include <cmath>

#include "py/obj.h"
#include "py/objint.h"
#include "py/print.h"

namespace {

void float_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_print_float(print, 'g', KT_PRINT_FORCE_POINT, ' ', kt_obj_float_get(self), 0, 99);
}

kt_obj_t float_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_float_t f = kt_obj_float_get(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(f != 0.0f);
        case KT_UNARY_OP_FLOAT_MAYBE:
            return self;
        case KT_UNARY_OP_HASH: {
            // Equal numbers hash alike: an integral float hashes as its integer.
            if (f == std::floor(f) && f >= (kt_float_t)KT_SMALL_INT_MIN && f <= (kt_float_t)KT_SMALL_INT_MAX) {
                return kt_obj_new_small_int((kt_int_t)f);
            }
            return kt_obj_new_small_int((kt_int_t)(self >> 1));
        }
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t float_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_float_t a = kt_obj_float_get(lhs);
    kt_float_t b;
    if (!kt_obj_get_float_maybe(rhs, &b)) {
        return KT_OBJ_NULL;
    }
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

KT_DEFINE_CONST_OBJ_TYPE(kt_type_float, KT_QSTR_float,
                         KT_TYPE_FLAG_EQ_IRREFLEXIVE | KT_TYPE_FLAG_EQ_ANY_TYPE | KT_TYPE_FLAG_JSON, print,
                         float_print, unary_op, float_unary_op, binary_op, float_binary_op);
