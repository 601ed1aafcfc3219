// The built-in functions that reach attributes and namespaces: getattr, setattr, delattr,
// hasattr, dir, vars, globals and locals.

#include "py/bc.h"
#include "py/builtins.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/state.h"

namespace {

// The interned name of an attribute given as text (a str subclass counts as its text).
qstr attr_name(kt_obj_t name) {
    kt_obj_t text = kt_str_native(name);
    if (!kt_obj_is_str(text)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("attribute name must be string, not '%s'"), kt_obj_get_type_str(name));
    }
    return kt_obj_str_get_qstr(text);
}

// A method pair becomes a bound method, as attribute access would give it.
kt_obj_t value_of(const kt_obj_t *dest) {
    return dest[1] == KT_OBJ_NULL ? dest[0] : kt_obj_new_bound_meth(dest[0], dest[1]);
}

kt_obj_t builtin_getattr(size_t n_args, const kt_obj_t *args) {
    qstr attr = attr_name(args[1]);
    kt_obj_t dest[2];
    if (n_args == 2) {
        kt_load_method(args[0], attr, dest);
        return value_of(dest);
    }
    // Only a missing attribute gives the default: any other error of a property still shows.
    kt_load_method_protected(args[0], attr, dest, false);
    return dest[0] == KT_OBJ_NULL ? args[2] : value_of(dest);
}

kt_obj_t builtin_setattr(kt_obj_t obj, kt_obj_t name, kt_obj_t value) {
    kt_store_attr(obj, attr_name(name), value);
    return kt_const_none;
}

kt_obj_t builtin_delattr(kt_obj_t obj, kt_obj_t name) {
    kt_store_attr(obj, attr_name(name), KT_OBJ_NULL);
    return kt_const_none;
}

kt_obj_t builtin_hasattr(kt_obj_t obj, kt_obj_t name) {
    kt_obj_t dest[2];
    kt_load_method_protected(obj, attr_name(name), dest, false);
    return kt_obj_new_bool(dest[0] != KT_OBJ_NULL);
}

kt_obj_t builtin_globals() { return KT_OBJ_FROM_PTR(kt_globals_get()); }

// A snapshot of a function's variables, from the names its code keeps for locals(): unbound
// ones are left out, captured ones read through their cell.
kt_obj_t function_locals(const kt_code_state_t *cs, const byte *table) {
    kt_obj_t dict = kt_obj_new_dict(0);
    const byte *p = table;
    for (kt_uint_t n = kt_decode_uint(&p); n > 0; --n) {
        kt_uint_t slot = kt_decode_uint(&p);
        qstr name = kt_obj_fun_bc_qstr(cs->fun_bc, kt_decode_uint(&p));
        kt_obj_t value = cs->state[cs->n_state - 1 - slot / 2];
        if ((slot & 1) && value != KT_OBJ_NULL && kt_obj_is_exact_type(value, &kt_type_cell)) {
            value = kt_obj_cell_get(value);
        }
        if (value != KT_OBJ_NULL) {
            kt_obj_dict_store(dict, kt_obj_new_qstr(name), value);
        }
    }
    return dict;
}

// In a function: its variables. A class body whose namespace is a dict subclass has that
// object as its locals; elsewhere the namespace the code runs in.
kt_obj_t builtin_locals() {
    const kt_code_state_t *cs = KT_STATE_THREAD(running_code_state);
    if (cs != nullptr) {
        kt_bc_prelude_t prelude;
        kt_bc_decode_prelude(cs->fun_bc->bytecode, &prelude);
        if (prelude.local_names != nullptr) {
            return function_locals(cs, prelude.local_names);
        }
    }
    kt_obj_t mapping = kt_locals_mapping_get();
    return mapping != KT_OBJ_NULL ? mapping : KT_OBJ_FROM_PTR(kt_locals_get());
}

// vars(obj) is obj.__dict__; vars() the current locals.
kt_obj_t builtin_vars(size_t n_args, const kt_obj_t *args) {
    if (n_args == 0) {
        return builtin_locals();
    }
    kt_obj_t dest[2];
    kt_load_method_protected(args[0], KT_QSTR___dict__, dest, false);
    if (dest[0] == KT_OBJ_NULL) {
        kt_raise_TypeError(KT_ERROR_TEXT("vars() argument must have __dict__ attribute"));
    }
    return value_of(dest);
}

// The keys of the current locals, in table order.
kt_obj_t local_names() {
    kt_map_t *map = &kt_locals_get()->map;
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    for (size_t i = 0; i < map->alloc; ++i) {
        if (kt_map_slot_is_filled(map, i)) {
            kt_obj_list_append(list, map->table[i].key);
        }
    }
    return list;
}

size_t qstr_count() {
    const qstr_pool_t *pool = KT_STATE_VM(last_pool);
    return pool->total_prev_len + pool->len;
}

// Every interned name is tried as an attribute, so no class needs a list of its attributes;
// names the object answers for are listed in pool order. An object's own __dir__ decides instead.
kt_obj_t attribute_names(kt_obj_t obj) {
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    // The pool may grow while attributes are probed (a __getattr__ that interns text): the names
    // that existed at the start are the ones listed.
    size_t count = qstr_count();
    for (qstr q = KT_QSTR___dir__; q < count; ++q) {
        kt_obj_t dest[2];
        kt_load_method_protected(obj, q, dest, true);
        if (dest[0] == KT_OBJ_NULL) {
            continue;
        }
        if (q == KT_QSTR___dir__ && dest[1] != KT_OBJ_NULL) {
            return kt_call_method_n_kw(0, 0, dest);
        }
        kt_obj_list_append(list, kt_obj_new_qstr(q));
    }
    return list;
}

kt_obj_t builtin_dir(size_t n_args, const kt_obj_t *args) {
    return n_args == 0 ? local_names() : attribute_names(args[0]);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_getattr_obj, 2, 3, builtin_getattr);
KT_DEFINE_CONST_FUN_OBJ_3(kt_builtin_setattr_obj, builtin_setattr);
KT_DEFINE_CONST_FUN_OBJ_2(kt_builtin_delattr_obj, builtin_delattr);
KT_DEFINE_CONST_FUN_OBJ_2(kt_builtin_hasattr_obj, builtin_hasattr);
KT_DEFINE_CONST_FUN_OBJ_0(kt_builtin_globals_obj, builtin_globals);
KT_DEFINE_CONST_FUN_OBJ_0(kt_builtin_locals_obj, builtin_locals);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_dir_obj, 0, 1, builtin_dir);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_vars_obj, 0, 1, builtin_vars);
