// Built-in (native) functions of fixed and variable arity, and the type-checking wrapper used
// when a native method is looked up on its class and called unbound.

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtype.h"
#include "py/print.h"

namespace {

// Runs native C++ functions when Python code calls them. For fixed arities the object's class
// picks the call function, which checks the argument count and uses the matching member of the
// function union; the variable form reads its limits from a signature word in the object. A
// checked function wraps another callable, tests the class of the first argument and then forwards
// the call, so the inner function's own argument checks still apply.
const kt_obj_fun_builtin_fixed_t *fixed_obj(kt_obj_t o) { return (const kt_obj_fun_builtin_fixed_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t fun_builtin_0_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)args;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 0, false));
    return fixed_obj(self)->fun._0();
}

kt_obj_t fun_builtin_1_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // The count has to be checked before args is indexed; the same order holds in the other
    // fixed-arity calls.
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    return fixed_obj(self)->fun._1(args[0]);
}

kt_obj_t fun_builtin_2_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(2, 2, false));
    return fixed_obj(self)->fun._2(args[0], args[1]);
}

kt_obj_t fun_builtin_3_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(3, 3, false));
    return fixed_obj(self)->fun._3(args[0], args[1], args[2]);
}

kt_obj_t fun_builtin_var_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_fun_builtin_var_t *self = (const kt_obj_fun_builtin_var_t *)KT_OBJ_TO_PTR(self_in);
    kt_arg_check_num_sig(n_args, n_kw, self->sig);
    // Bit 0 of the signature also tells which union member was stored. A function with a minimum
    // of 1, no upper limit and keywords has the word 0x3ffff.
    if (self->sig & 1) {
        kt_map_t kw_args;
        // Keywords follow the positionals as key and value pairs, so the map is laid straight over
        // the caller's array without copying. It lives on this stack frame and ends with the call.
        kt_map_init_fixed_table(&kw_args, n_kw, (const kt_map_elem_t *)(args + n_args));
        return self->fun.kw(n_args, args, &kw_args);
    }
    return self->fun.var(n_args, args);
}

// With no arguments there is nothing to test, and the call goes on to the inner function, which
// applies its own count check.
kt_obj_t checked_fun_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_checked_fun_t *self = (const kt_obj_checked_fun_t *)KT_OBJ_TO_PTR(self_in);
    // Instances of classes written in Python that derive from the type pass, as they do when
    // the method is bound to them; native subtypes have layouts of their own and do not.
    if (n_args > 0) {
        const kt_obj_type_t *arg_type = kt_obj_get_type(args[0]);
        bool derived = kt_obj_is_instance_type(arg_type) && kt_obj_cast_to_native_base(args[0], self->type) != KT_OBJ_NULL;
        if (arg_type != self->type && !derived) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("descriptor for '%q' objects doesn't apply to a '%q' object"),
                                    (qstr)self->type->name, (qstr)arg_type->name);
        }
        kt_obj_t method_self = kt_obj_method_self(args[0], self->type);
        if (method_self != args[0]) {
            // The object handed to the native method can differ from the one passed in, so the
            // arguments are copied rather than changed in the caller's array. Each keyword takes
            // two slots: two positionals and one keyword make n = 4.
            size_t n = n_args + 2 * n_kw;
            kt_obj_t *own = m_new(kt_obj_t, n);
            memcpy(own, args, n * sizeof *own);
            own[0] = method_self;
            args = own;
        }
    }
    const kt_obj_type_t *t = kt_obj_get_type(self->fun);
    return KT_OBJ_TYPE_GET_SLOT(t, call)(self->fun, n_args, n_kw, args);
}

} // namespace

#define KT_BUILTIN_FUN_FLAGS (KT_TYPE_FLAG_METHOD_BINDS | KT_TYPE_FLAG_NATIVE_FUN)
KT_DEFINE_CONST_OBJ_TYPE(kt_type_fun_builtin_0, KT_QSTR_function, KT_BUILTIN_FUN_FLAGS, call, fun_builtin_0_call,
                         print, kt_obj_fun_builtin_print, attr, kt_obj_fun_builtin_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_fun_builtin_1, KT_QSTR_function, KT_BUILTIN_FUN_FLAGS, call, fun_builtin_1_call,
                         print, kt_obj_fun_builtin_print, attr, kt_obj_fun_builtin_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_fun_builtin_2, KT_QSTR_function, KT_BUILTIN_FUN_FLAGS, call, fun_builtin_2_call,
                         print, kt_obj_fun_builtin_print, attr, kt_obj_fun_builtin_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_fun_builtin_3, KT_QSTR_function, KT_BUILTIN_FUN_FLAGS, call, fun_builtin_3_call,
                         print, kt_obj_fun_builtin_print, attr, kt_obj_fun_builtin_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_fun_builtin_var, KT_QSTR_function, KT_BUILTIN_FUN_FLAGS, call,
                         fun_builtin_var_call, print, kt_obj_fun_builtin_print, attr, kt_obj_fun_builtin_attr);
// Unlike the five classes above, this one leaves out the native function flag; its objects hold a
// type and a callable instead of a C++ function pointer.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_checked_fun, KT_QSTR_function, KT_TYPE_FLAG_METHOD_BINDS, call, checked_fun_call,
                         print, kt_obj_fun_builtin_print, attr, kt_obj_fun_builtin_attr);

// fun must be of a class with a call slot, since checked_fun_call fetches the slot without testing
// for it.
kt_obj_t kt_obj_new_checked_fun(const kt_obj_type_t *type, kt_obj_t fun) {
    kt_obj_checked_fun_t *o = kt_obj_malloc(kt_obj_checked_fun_t, &kt_type_checked_fun);
    o->type = type;
    o->fun = fun;
    return KT_OBJ_FROM_PTR(o);
}
