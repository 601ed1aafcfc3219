// Bound methods: a callable paired with the object to pass as its first argument.

#include "py/objfun.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

const kt_obj_bound_meth_t *bound_obj(kt_obj_t o) { return (const kt_obj_bound_meth_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t bound_meth_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_bound_meth_t *self = bound_obj(self_in);
    return kt_call_function_with_first(self->meth, self->self, n_args, n_kw, args);
}

void bound_meth_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_bound_meth_t *self = bound_obj(self_in);
    kt_printf(print, "<bound_method %p ", KT_OBJ_TO_PTR(self_in));
    kt_obj_print_helper(print, self->self, PRINT_REPR);
    kt_print_str(print, ".");
    kt_obj_print_helper(print, self->meth, PRINT_REPR);
    kt_print_str(print, ">");
}

kt_obj_t bound_meth_unary_op(kt_unary_op_t op, kt_obj_t self_in) {
    if (op != KT_UNARY_OP_HASH) {
        return KT_OBJ_NULL;
    }
    const kt_obj_bound_meth_t *self = bound_obj(self_in);
    return kt_obj_new_small_int((kt_int_t)((self->meth ^ self->self) >> 1));
}

kt_obj_t bound_meth_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op != KT_BINARY_OP_EQUAL || !kt_obj_is_exact_type(rhs, &kt_type_bound_meth)) {
        return KT_OBJ_NULL;
    }
    const kt_obj_bound_meth_t *a = bound_obj(lhs), *b = bound_obj(rhs);
    return kt_obj_new_bool(a->meth == b->meth && a->self == b->self);
}

void bound_meth_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] == KT_OBJ_NULL) {
        kt_load_method_maybe(bound_obj(self)->meth, attr, dest);
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_bound_meth, KT_QSTR_bound_method, KT_TYPE_FLAG_NONE, call, bound_meth_call, print,
                         bound_meth_print, unary_op, bound_meth_unary_op, binary_op, bound_meth_binary_op, attr,
                         bound_meth_attr);

kt_obj_t kt_obj_new_bound_meth(kt_obj_t meth, kt_obj_t self) {
    kt_obj_bound_meth_t *o = kt_obj_malloc(kt_obj_bound_meth_t, &kt_type_bound_meth);
    o->meth = meth;
    o->self = self;
    return KT_OBJ_FROM_PTR(o);
}
