// The sys module's state that other parts of the core read: the mutable attributes kept in the
// interpreter state (sys.path), and the loaded-modules dict.
#pragma once

#include "py/obj.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "py/state.h"

// Slots of the small table of sys attributes a program may replace.
enum : size_t {
    KT_SYS_MUTABLE_PATH = 0,
    KT_SYS_MUTABLE_STDIN,  // null while sys.stdin is the console
    KT_SYS_MUTABLE_STDOUT, // null while sys.stdout is the console
    KT_SYS_MUTABLE_STDERR, // null while sys.stderr is the console
    KT_SYS_MUTABLE_COUNT,
};
static_assert(KT_SYS_MUTABLE_COUNT <= sizeof(KT_STATE_VM(sys_mutable)) / sizeof(kt_obj_t));

inline kt_obj_t kt_sys_path() { return KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_PATH]; }
inline kt_obj_dict_t *kt_sys_modules() { return &KT_STATE_VM(kt_loaded_modules_dict); }

// What sys tells of the interpreter itself.
extern const kt_obj_fun_builtin_fixed_t kt_sys_getrecursionlimit_obj;
extern const kt_obj_fun_builtin_fixed_t kt_sys_setrecursionlimit_obj;
extern const kt_obj_fun_builtin_var_t kt_sys_getsizeof_obj;
extern const kt_obj_tuple_with_items_t<19> kt_sys_flags_obj;
extern const kt_obj_tuple_with_items_t<12> kt_sys_float_info_obj;
extern const kt_obj_tuple_with_items_t<5> kt_sys_int_info_obj;
