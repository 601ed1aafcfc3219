// Bound methods: a callable paired with the object to pass as its first argument.

#include "py/objfun.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// Pairs a callable with an object, so that calling the pair calls the callable with that object in
// front of the caller's arguments. The constructor at the end stores the two words, and the slots
// in the type table read them back: call, print, hash, equality and attribute lookup. Callables
// flagged as native functions take a separate path in printing and in attribute lookup.
const kt_obj_bound_meth_t *bound_obj(kt_obj_t o) { return (const kt_obj_bound_meth_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t bound_meth_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_bound_meth_t *self = bound_obj(self_in);
    return kt_call_function_with_first(self->meth, self->self, n_args, n_kw, args);
}

// The method's name as its function gives it, or an empty text.
kt_obj_t method_name(kt_obj_t meth, qstr attr) {
    kt_obj_t dest[2];
    kt_load_method_maybe(meth, attr, dest);
    return dest[0] == KT_OBJ_NULL ? kt_obj_new_qstr(KT_QSTR_) : dest[0];
}

void bound_meth_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_bound_meth_t *self = bound_obj(self_in);
    // Native functions show their short name with the type and address of the object; others show
    // the qualified name and the object's repr.
    if (kt_obj_get_type(self->meth)->flags & KT_TYPE_FLAG_NATIVE_FUN) {
        kt_print_str(print, "<built-in method ");
        kt_obj_print_helper(print, method_name(self->meth, KT_QSTR___name__), PRINT_STR);
        kt_printf(print, " of %s object at %p>", kt_obj_get_type_str(self->self), KT_OBJ_TO_PTR(self->self));
        return;
    }
    kt_print_str(print, "<bound method ");
    kt_obj_print_helper(print, method_name(self->meth, KT_QSTR___qualname__), PRINT_STR);
    kt_print_str(print, " of ");
    kt_obj_print_helper(print, self->self, PRINT_REPR);
    kt_print_str(print, ">");
}

kt_obj_t bound_meth_unary_op(kt_unary_op_t op, kt_obj_t self_in) {
    if (op != KT_UNARY_OP_HASH) {
        return KT_OBJ_NULL;
    }
    const kt_obj_bound_meth_t *self = bound_obj(self_in);
    // Built from the same two words that equality compares, so equal bound methods hash alike.
    // Words 0x1000 and 0x2010 give 0x3010, shifted to 0x1808.
    return kt_obj_new_small_int((kt_int_t)((self->meth ^ self->self) >> 1));
}

kt_obj_t bound_meth_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op != KT_BINARY_OP_EQUAL || !kt_obj_is_exact_type(rhs, &kt_type_bound_meth)) {
        return KT_OBJ_NULL;
    }
    const kt_obj_bound_meth_t *a = bound_obj(lhs), *b = bound_obj(rhs);
    // Identity of both words, not equality: methods bound to two equal but distinct lists differ.
    return kt_obj_new_bool(a->meth == b->meth && a->self == b->self);
}

void bound_meth_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // A store or delete arrives with dest[0] set; leaving dest untouched refuses it.
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    if (attr == KT_QSTR___self__) {
        dest[0] = bound_obj(self)->self;
    } else if (attr == KT_QSTR___func__) {
        dest[0] = bound_obj(self)->meth;
    } else if (kt_obj_get_type(bound_obj(self)->meth)->flags & KT_TYPE_FLAG_NATIVE_FUN) {
        kt_obj_fun_builtin_attr_of(bound_obj(self)->meth, kt_obj_get_type(bound_obj(self)->self), attr, dest);
        // The sentinel means the native helper had no answer, so the function itself is asked.
        if (dest[1] == KT_OBJ_SENTINEL) {
            kt_load_method_maybe(bound_obj(self)->meth, attr, dest);
        }
    } else {
        kt_load_method_maybe(bound_obj(self)->meth, attr, dest);
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_bound_meth, KT_QSTR_bound_method, KT_TYPE_FLAG_NONE, call, bound_meth_call, print,
                         bound_meth_print, unary_op, bound_meth_unary_op, binary_op, bound_meth_binary_op, attr,
                         bound_meth_attr);

kt_obj_t kt_obj_new_bound_meth(kt_obj_t meth, kt_obj_t self) {
    // A new object for each call, which is why equality has to look inside.
    kt_obj_bound_meth_t *o = kt_obj_malloc(kt_obj_bound_meth_t, &kt_type_bound_meth);
    o->meth = meth;
    o->self = self;
    return KT_OBJ_FROM_PTR(o);
}
