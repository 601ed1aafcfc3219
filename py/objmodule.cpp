// The module type: attribute access on the module's dict, printing, module creation and the
// lookup of built-in modules.
#include "py/objmodule.h"

#include <initializer_list>

#include "py/builtins.h"
#include "py/misc.h"
#include "py/print.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/state.h"

namespace {

// Gives modules their attribute behaviour on top of a globals dict and finds or creates the
// modules themselves. module_attr sends loads and stores separate ways. A fixed dict cannot take
// writes, so those go to an override dict for builtins or to a delegate found here, which is also
// the last resort for loads. kt_obj_new_module registers modules in the loaded-modules dict, while
// kt_module_get_builtin serves the built-in tables.
kt_module_delegate_fun_t find_delegate(kt_obj_t self) {
    for (size_t i = 0; i < kt_builtin_module_delegation_count; i++) {
        if (KT_OBJ_FROM_PTR(kt_builtin_module_delegations[i].module) == self) {
            return kt_builtin_module_delegations[i].fun;
        }
    }
    return nullptr;
}

void module_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    kt_map_t *globals = &kt_obj_module_get_globals(self_in)->map;
    kt_map_elem_t *name = kt_map_lookup(globals, KT_ROM_QSTR(KT_QSTR___name__), KT_MAP_LOOKUP);
    kt_map_elem_t *file = kt_map_lookup(globals, KT_ROM_QSTR(KT_QSTR___file__), KT_MAP_LOOKUP);
    kt_printf(print, "<module '");
    // A program can delete __name__ or rebind it to another type, so a missing entry is tolerated
    // and the value goes through the general print helper.
    kt_obj_print_helper(print, name != nullptr ? name->value : KT_ROM_QSTR(KT_QSTR_), PRINT_STR);
    if (file != nullptr) {
        kt_printf(print, "' from '");
        kt_obj_print_helper(print, file->value, PRINT_STR);
    }
    kt_printf(print, "'>");
}

// Tries the stored names, then __dict__, then the module's own __getattr__, then the delegate. If
// none sets dest[0], it stays null: no such attribute.
void module_attr_load(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    kt_obj_dict_t *globals = kt_obj_module_get_globals(self_in);
    // What a program stored into builtins reads back from it, ahead of the table, as by name.
    kt_obj_dict_t *override = KT_STATE_VM(kt_module_builtins_override_dict);
    kt_map_elem_t *elem = nullptr;
    if (globals == &kt_builtins_dict_obj && override != nullptr) {
        elem = kt_map_lookup(&override->map, KT_ROM_QSTR(attr), KT_MAP_LOOKUP);
    }
    if (elem == nullptr) {
        elem = kt_map_lookup(&globals->map, KT_ROM_QSTR(attr), KT_MAP_LOOKUP);
    }
    if (elem != nullptr) {
        dest[0] = elem->value;
        return;
    }
    if (attr == KT_QSTR___dict__) {
        dest[0] = KT_OBJ_FROM_PTR(globals);
        return;
    }
    // A request for __getattr__ itself has already missed in globals, so searching for the hook
    // would miss again.
    if (attr != KT_QSTR___getattr__) {
        kt_map_elem_t *getattr = kt_map_lookup(&globals->map, KT_ROM_QSTR(KT_QSTR___getattr__), KT_MAP_LOOKUP);
        if (getattr != nullptr) {
            dest[0] = kt_call_function_1(getattr->value, KT_ROM_QSTR(attr));
            return;
        }
    }
    if (kt_module_delegate_fun_t delegate = find_delegate(self_in)) {
        delegate(self_in, attr, dest);
    }
}

// Stores and deletes act on the dict; read-only dicts of built-in modules redirect or refuse.
void module_attr_store(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    kt_obj_dict_t *globals = kt_obj_module_get_globals(self_in);
    kt_map_t *map = &globals->map;
    if (map->is_fixed) {
        if (globals == &kt_builtins_dict_obj) {
            kt_obj_dict_t *&override = KT_STATE_VM(kt_module_builtins_override_dict);
            // Created at the first store or delete. override is a reference to the VM state slot,
            // so this assignment is what makes the dict visible to module_attr_load.
            if (override == nullptr) {
                override = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(1));
            }
            map = &override->map;
        } else if (kt_module_delegate_fun_t delegate = find_delegate(self_in)) {
            delegate(self_in, attr, dest);
            return;
        } else {
            return; // refused: dest[0] stays set, the caller raises AttributeError
        }
    }
    // A null dest[1] means delete. For builtins only the override map is searched, so deleting an
    // overridden name brings the built-in one back, and deleting one never overridden fails.
    if (dest[1] == KT_OBJ_NULL) {
        if (kt_map_lookup(map, KT_ROM_QSTR(attr), KT_MAP_LOOKUP_REMOVE_IF_FOUND) == nullptr) {
            return;
        }
    } else {
        kt_map_lookup(map, KT_ROM_QSTR(attr), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = dest[1];
    }
    // Clearing dest[0] reports success; the early return above leaves it set.
    dest[0] = KT_OBJ_NULL;
}

// A null dest[0] on entry asks for a load.
void module_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    if (dest[0] == KT_OBJ_NULL) {
        module_attr_load(self_in, attr, dest);
    } else {
        module_attr_store(self_in, attr, dest);
    }
}

kt_obj_t lookup_builtin(const kt_obj_dict_t *table, qstr module_name) {
    kt_map_elem_t *elem = kt_map_lookup((kt_map_t *)&table->map, KT_ROM_QSTR(module_name), KT_MAP_LOOKUP);
    // A registered module that was not linked in has a null address.
    return elem == nullptr ? KT_OBJ_NULL : elem->value;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_module, KT_QSTR_module, KT_TYPE_FLAG_NONE,
                         print, module_print, attr, module_attr);

kt_obj_t kt_obj_new_module(qstr module_name) {
    kt_map_t *modules = &KT_STATE_VM(kt_loaded_modules_dict).map;
    kt_map_elem_t *elem = kt_map_lookup(modules, KT_ROM_QSTR(module_name), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    // The lookup adds an element for a new name too, so its value, not elem, tells whether the
    // module exists.
    if (elem->value != KT_OBJ_NULL) {
        return elem->value;
    }
    kt_module_context_t *context = m_new_obj(kt_module_context_t);
    context->module.base.type = &kt_type_module;
    context->module.globals = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(4));
    context->module.globals->map.is_namespace = 1;
    kt_obj_dict_store(KT_OBJ_FROM_PTR(context->module.globals), KT_ROM_QSTR(KT_QSTR___name__),
                      KT_ROM_QSTR(module_name));
    // Stored last: if an allocation above raises, the value stays null and a later call builds the
    // module afresh.
    elem->value = KT_OBJ_FROM_PTR(context);
    return elem->value;
}

kt_obj_t kt_module_get_builtin(qstr module_name, bool extensible) {
    kt_obj_t module = lookup_builtin(extensible ? &kt_builtin_extensible_module_dict : &kt_builtin_module_dict,
                                     module_name);
    if (module == KT_OBJ_NULL) {
        // usys falls back to sys when the table has no usys of its own, but not in an extensible
        // lookup.
        if (extensible || module_name != KT_QSTR_usys) {
            return KT_OBJ_NULL;
        }
        module = lookup_builtin(&kt_builtin_module_dict, KT_QSTR_sys);
        if (module == KT_OBJ_NULL) {
            return KT_OBJ_NULL;
        }
    }
    kt_map_elem_t *init = kt_map_lookup(&kt_obj_module_get_globals(module)->map,
                                        KT_ROM_QSTR(KT_QSTR___init__), KT_MAP_LOOKUP);
    // __init__ runs on every successful lookup, not just the first, so it must bear repeated
    // calls.
    if (init != nullptr) {
        kt_call_function_0(init->value);
    }
    return module;
}

void kt_module_for_each_builtin_name(void (*f)(void *ctx, qstr name), void *ctx) {
    for (const kt_obj_dict_t *table : {&kt_builtin_module_dict, &kt_builtin_extensible_module_dict}) {
        for (size_t i = 0; i < table->map.used; i++) {
            // Skips modules that were not linked in, as lookup_builtin does.
            if (table->map.table[i].value != KT_OBJ_NULL) {
                f(ctx, kt_obj_qstr_value(table->map.table[i].key));
            }
        }
    }
}
