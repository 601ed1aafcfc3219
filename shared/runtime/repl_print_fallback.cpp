// The prompt shows the value of an expression statement through the built-in __repl_print__.
// A firmware whose built-ins lack it gets this one, in the built-ins' override dict (where
// programs' changes to builtins live), so that the prompt always answers.

#include "py/builtins.h"
#include "py/map.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/print.h"
#include "py/state.h"
#include "shared/runtime/repl.h"

namespace {

kt_obj_t repl_print(kt_obj_t value) {
    if (value == kt_const_none) {
        return kt_const_none;
    }
    kt_obj_print_helper(&kt_sys_stdout_print, value, PRINT_REPR);
    kt_print_str(&kt_sys_stdout_print, "\n");
    kt_obj_dict_store(KT_OBJ_FROM_PTR(KT_STATE_VM(kt_module_builtins_override_dict)), kt_obj_new_qstr(KT_QSTR__),
                      value);
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(repl_print_obj, repl_print);

} // namespace

void kt_repl_ensure_repl_print(void) {
    kt_obj_t key = kt_obj_new_qstr(KT_QSTR___repl_print__);
    if (kt_map_lookup(&kt_builtins_dict_obj.map, key, KT_MAP_LOOKUP) != nullptr) {
        return;
    }
    if (KT_STATE_VM(kt_module_builtins_override_dict) == nullptr) {
        KT_STATE_VM(kt_module_builtins_override_dict) = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(1));
    }
    kt_obj_dict_store(KT_OBJ_FROM_PTR(KT_STATE_VM(kt_module_builtins_override_dict)), key,
                      KT_OBJ_FROM_PTR(&repl_print_obj));
}
