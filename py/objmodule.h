// Module objects and the tables of modules compiled into the firmware.
//
// A built-in module is a constant module over a read-only dict, declared and registered like
//
//   static const kt_rom_map_elem_t time_module_globals_table[] = {
//       {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_time)},
//       ...
//   };
//   static KT_DEFINE_CONST_DICT(time_module_globals, time_module_globals_table);
//   KT_DEFINE_CONST_MODULE(time_module, time_module_globals);
//   KT_REGISTER_MODULE(KT_QSTR_time, time_module);
//
// The build collects the KT_REGISTER_* lines of every source into the two module tables. An
// entry whose module was not linked into the program is absent at run time, so the tables hold
// exactly the modules a program was built with.
#pragma once

#include "py/modulecontext.h"

extern const kt_obj_type_t kt_type_module;

#define KT_DEFINE_CONST_MODULE(obj_name, globals_dict) \
    constinit const kt_obj_module_t obj_name = {{&kt_type_module}, (kt_obj_dict_t *)&(globals_dict)}

// Searched before the file system.
#define KT_REGISTER_MODULE(module_qstr, module_obj) static_assert(sizeof(module_obj) > 0)
// Searched after the file system, so a file of the same name on sys.path wins.
#define KT_REGISTER_EXTENSIBLE_MODULE(module_qstr, module_obj) static_assert(sizeof(module_obj) > 0)
// A module whose attributes are not all in its dict (sys.path): fun answers loads, stores and
// deletes the dict does not hold, with the attr slot's conventions.
#define KT_REGISTER_MODULE_DELEGATION(module_obj, fun) static_assert(sizeof(module_obj) > 0)

typedef void (*kt_module_delegate_fun_t)(kt_obj_t self, qstr attr, kt_obj_t *dest);

// sys.modules[name] when present, else a new module with __name__ set, entered there.
kt_obj_t kt_obj_new_module(qstr module_name);
// The built-in module of that name (the extensible table when extensible), with its __init__
// called, or KT_OBJ_NULL. "usys" names sys.
kt_obj_t kt_module_get_builtin(qstr module_name, bool extensible);

// Calls f for every built-in module name of both tables (for help("modules")).
void kt_module_for_each_builtin_name(void (*f)(void *ctx, qstr name), void *ctx);

inline kt_obj_dict_t *kt_obj_module_get_globals(kt_obj_t module) {
    return ((kt_obj_module_t *)KT_OBJ_TO_PTR(module))->globals;
}

// Generated from the sources.
struct kt_module_delegation_t {
    const kt_obj_module_t *module;
    kt_module_delegate_fun_t fun;
};
extern const kt_obj_dict_t kt_builtin_module_dict;
extern const kt_obj_dict_t kt_builtin_extensible_module_dict;
extern const kt_module_delegation_t kt_builtin_module_delegations[];
extern const size_t kt_builtin_module_delegation_count;
