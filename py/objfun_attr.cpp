// The attributes of bytecode functions: what their code and module say, and any the program
// sets (decorators copy __name__, __doc__ and __dict__ onto their wrappers).

#include "py/addedattrs.h"
#include "py/bc.h"
#include "py/modulecontext.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/state.h"

namespace {

kt_obj_fun_bc_t *fun_obj(kt_obj_t o) { return (kt_obj_fun_bc_t *)KT_OBJ_TO_PTR(o); }

// The attributes set on functions live in one table keyed by the function: few functions get
// any, and a word for them in every function would take a second heap block in most.
kt_obj_dict_t *attrs_of(kt_obj_t fun, bool make) {
    kt_obj_dict_t *&table = KT_STATE_VM(function_attrs);
    if (table == nullptr) {
        if (!make) {
            return nullptr;
        }
        table = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(1));
    }
    kt_map_elem_t *e = kt_map_lookup(&table->map, fun, make ? KT_MAP_LOOKUP_ADD_IF_NOT_FOUND : KT_MAP_LOOKUP);
    if (e == nullptr) {
        return nullptr;
    }
    if (e->value == KT_OBJ_NULL) {
        e->value = kt_obj_new_dict(1);
    }
    return (kt_obj_dict_t *)KT_OBJ_TO_PTR(e->value);
}

kt_bc_prelude_sig_t signature(const kt_obj_fun_bc_t *fun) {
    const uint8_t *ip = fun->bytecode;
    kt_bc_prelude_sig_t sig;
    kt_bc_decode_sig(&ip, &sig);
    return sig;
}

// Positional defaults lead extra_args; the keyword-only defaults dict follows them.
kt_obj_t positional_defaults(const kt_obj_fun_bc_t *fun) {
    kt_bc_prelude_sig_t sig = signature(fun);
    return sig.n_def_pos_args == 0 ? kt_const_none : kt_obj_new_tuple(sig.n_def_pos_args, fun->extra_args);
}

kt_obj_t keyword_defaults(const kt_obj_fun_bc_t *fun) {
    kt_bc_prelude_sig_t sig = signature(fun);
    return (sig.scope_flags & KT_SCOPE_FLAG_DEFKWARGS) ? fun->extra_args[sig.n_def_pos_args] : kt_const_none;
}

kt_obj_t module_name(const kt_obj_fun_bc_t *fun) {
    kt_obj_t name = kt_obj_dict_get(KT_OBJ_FROM_PTR(kt_obj_fun_bc_get_globals(fun)), kt_obj_new_qstr(KT_QSTR___name__));
    return name == KT_OBJ_NULL ? kt_const_none : name;
}

// The attributes every function has, for names the program has not set. Docstrings are not
// kept by the compiler, so __doc__ is None; annotations are not evaluated.
kt_obj_t own_attr(kt_obj_t self, qstr attr) {
    kt_obj_fun_bc_t *fun = fun_obj(self);
    switch (attr) {
        case KT_QSTR___name__:
            return kt_obj_new_qstr(kt_obj_fun_get_name(self));
        case KT_QSTR___qualname__: {
            vstr_t text;
            kt_print_t out;
            vstr_init_print(&text, 16, &out);
            kt_obj_fun_print_qualname(&out, self);
            return kt_obj_new_str_from_vstr(&text);
        }
        case KT_QSTR___globals__:
            return KT_OBJ_FROM_PTR(kt_obj_fun_bc_get_globals(fun));
        case KT_QSTR___module__:
            return module_name(fun);
        case KT_QSTR___defaults__:
            return positional_defaults(fun);
        case KT_QSTR___kwdefaults__:
            return keyword_defaults(fun);
        case KT_QSTR___doc__:
            return kt_const_none;
        case KT_QSTR___annotations__:
            return kt_obj_new_dict(0);
        case KT_QSTR___dict__:
            return KT_OBJ_FROM_PTR(attrs_of(self, true));
        default:
            return KT_OBJ_NULL;
    }
}

// These come from the code and the module: they cannot be replaced.
bool is_read_only(qstr attr) {
    return attr == KT_QSTR___globals__ || attr == KT_QSTR___defaults__ || attr == KT_QSTR___kwdefaults__ ||
           attr == KT_QSTR___dict__;
}

} // namespace

void kt_obj_fun_bc_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] == KT_OBJ_NULL) {
        kt_obj_t value = kt_added_attr_get(attrs_of(self, false), attr);
        dest[0] = value != KT_OBJ_NULL ? value : own_attr(self, attr);
        if (dest[0] == KT_OBJ_NULL) {
            dest[1] = KT_OBJ_SENTINEL; // not ours: the class's methods may answer
        }
        return;
    }
    if (is_read_only(attr)) {
        return; // the caller raises
    }
    kt_obj_dict_t *attrs = attrs_of(self, dest[1] != KT_OBJ_NULL);
    kt_added_attr_store(&attrs, "function", attr, dest[1]);
    dest[0] = KT_OBJ_NULL;
}
