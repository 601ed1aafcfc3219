// complex (provisional core: construction, printing, equality, truth).
#include "py/objcomplex.h"

#include <cmath>

#include "py/print.h"

namespace {

void complex_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_complex_t *c = (const kt_obj_complex_t *)KT_OBJ_TO_PTR(self);
    if (c->real == 0 && !std::signbit(c->real)) {
        kt_print_float(print, 'g', 0, ' ', c->imag, 0, 99);
        kt_print_str(print, "j");
        return;
    }
    kt_print_str(print, "(");
    kt_print_float(print, 'g', 0, ' ', c->real, 0, 99);
    if (!std::signbit(c->imag) || c->imag != c->imag) {
        kt_print_str(print, "+");
    }
    kt_print_float(print, 'g', 0, ' ', c->imag, 0, 99);
    kt_print_str(print, "j)");
}

kt_obj_t complex_unary_op(kt_unary_op_t op, kt_obj_t self) {
    const kt_obj_complex_t *c = (const kt_obj_complex_t *)KT_OBJ_TO_PTR(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(c->real != 0 || c->imag != 0);
        case KT_UNARY_OP_POSITIVE:
            return self;
        case KT_UNARY_OP_NEGATIVE:
            return kt_obj_new_complex(-c->real, -c->imag);
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t complex_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    const kt_obj_complex_t *a = (const kt_obj_complex_t *)KT_OBJ_TO_PTR(lhs);
    kt_float_t re, im;
    if (op != KT_BINARY_OP_EQUAL) {
        return KT_OBJ_NULL;
    }
    if (kt_obj_is_exact_type(rhs, &kt_type_complex)) {
        const kt_obj_complex_t *b = (const kt_obj_complex_t *)KT_OBJ_TO_PTR(rhs);
        re = b->real;
        im = b->imag;
    } else if (!kt_obj_get_complex_maybe(rhs, &re, &im)) {
        return KT_OBJ_NULL;
    }
    return kt_obj_new_bool(a->real == re && a->imag == im);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_complex, KT_QSTR_complex, KT_TYPE_FLAG_EQ_IRREFLEXIVE | KT_TYPE_FLAG_EQ_ANY_TYPE,
                         print, complex_print, unary_op, complex_unary_op, binary_op, complex_binary_op);

kt_obj_t kt_obj_new_complex(kt_float_t real, kt_float_t imag) {
    kt_obj_complex_t *c = kt_obj_malloc(kt_obj_complex_t, &kt_type_complex);
    c->real = real;
    c->imag = imag;
    return KT_OBJ_FROM_PTR(c);
}
