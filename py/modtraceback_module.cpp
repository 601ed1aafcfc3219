// The traceback module: print_exception and format_exception over the exception printer.

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/modtraceback.h"
#include "py/objfun.h"
#include "py/objmodule.h"

namespace {

enum { ARG_exc, ARG_value, ARG_tb, ARG_limit, ARG_file, ARG_chain, ARG_COUNT };

// value and tb stay null when not given: they must come together.
constinit const kt_arg_t traceback_args[] = {
    {KT_QSTR_exc, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_value, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_tb, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_limit, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_file, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_chain, KT_ARG_BOOL, {.u_bool = true}},
};
static_assert(KT_ARRAY_SIZE(traceback_args) == ARG_COUNT);

typedef kt_obj_t (*traceback_fun_t)(kt_obj_t, kt_obj_t, kt_obj_t, kt_obj_t, kt_obj_t, bool);

kt_obj_t call_with_parsed(traceback_fun_t fun, size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t v[ARG_COUNT];
    kt_arg_parse_all(n_args, args, kw_args, ARG_COUNT, traceback_args, v);
    return fun(v[ARG_exc].u_obj, v[ARG_value].u_obj, v[ARG_tb].u_obj, v[ARG_limit].u_obj, v[ARG_file].u_obj,
               v[ARG_chain].u_bool);
}

kt_obj_t traceback_print_exception(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return call_with_parsed(kt_traceback_print_exception, n_args, args, kw_args);
}

kt_obj_t traceback_format_exception(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return call_with_parsed(kt_traceback_format_exception, n_args, args, kw_args);
}

KT_DEFINE_CONST_FUN_OBJ_KW(traceback_print_exception_obj, 1, traceback_print_exception);
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_format_exception_obj, 1, traceback_format_exception);

KT_CONSTINIT const kt_rom_map_elem_t traceback_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_traceback)},
    {KT_ROM_QSTR(KT_QSTR_format_exception), KT_ROM_PTR(&traceback_format_exception_obj)},
    {KT_ROM_QSTR(KT_QSTR_print_exception), KT_ROM_PTR(&traceback_print_exception_obj)},
};

KT_DEFINE_CONST_DICT(traceback_module_globals, traceback_module_globals_table);

} // namespace

extern const kt_obj_module_t traceback_module;
KT_DEFINE_CONST_MODULE(traceback_module, traceback_module_globals);
KT_REGISTER_MODULE(KT_QSTR_traceback, traceback_module);
