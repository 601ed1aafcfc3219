// print, and __repl_print__ through which the prompt shows the value of an expression statement.

#include "py/argcheck.h"
#include "py/builtins.h"
#include "py/modsys.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"
#include "py/stream.h"
#include "py/stream_methods.h"

namespace {

// sep and end: text or bytes; None stands for the default.
kt_obj_t separator(kt_obj_t given, qstr default_text) {
    if (given == kt_const_none) {
        return kt_obj_new_qstr(default_text);
    }
    if (!kt_obj_is_str_or_bytes(kt_str_native(given))) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("sep and end must be str, not %s"), kt_obj_get_type_str(given));
    }
    return given;
}

void print_text(const kt_print_t *out, kt_obj_t text) {
    size_t len;
    const char *data = kt_obj_str_get_data(text, &len);
    out->print_strn(out->data, data, len); // even empty: a file-like object sees write('')
}

kt_obj_t builtin_print(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    enum { ARG_sep, ARG_end, ARG_flush, ARG_file };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_sep, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_end, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_flush, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_file, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(0, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t sep = separator(vals[ARG_sep].u_obj, KT_QSTR__space_);
    kt_obj_t end = separator(vals[ARG_end].u_obj, KT_QSTR__0x0a_);
    kt_obj_t file = vals[ARG_file].u_obj;
    // The console, unless another stream is named; it must be one that can be written.
    kt_print_t out = kt_sys_stdout_print;
    if (file != kt_const_none) {
        out = {KT_OBJ_TO_PTR(file), kt_object_write_adaptor};
    }
    for (size_t i = 0; i < n_args; ++i) {
        if (i > 0) {
            print_text(&out, sep);
        }
        kt_obj_print_helper(&out, args[i], PRINT_STR);
    }
    print_text(&out, end);
    if (vals[ARG_flush].u_bool) {
        kt_obj_t target = file != kt_const_none ? file : KT_STATE_VM(sys_mutable)[KT_SYS_MUTABLE_STDOUT];
        if (target != KT_OBJ_NULL) {
            kt_object_flush(target);
        }
    }
    return kt_const_none;
}

// The value goes to sys.stdout and becomes builtins._ (a program's own names for builtins live
// in the override dict, made here when this is the first).
kt_obj_t builtin___repl_print__(kt_obj_t value) {
    if (value == kt_const_none) {
        return kt_const_none;
    }
    kt_obj_print_helper(&kt_sys_stdout_print, value, PRINT_REPR);
    kt_print_str(&kt_sys_stdout_print, "\n");
    kt_obj_dict_t *&override = KT_STATE_VM(kt_module_builtins_override_dict);
    if (override == nullptr) {
        override = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(1));
    }
    kt_obj_dict_store(KT_OBJ_FROM_PTR(override), kt_obj_new_qstr(KT_QSTR__), value);
    return kt_const_none;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_KW(kt_builtin_print_obj, 0, builtin_print);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin___repl_print___obj, builtin___repl_print__);
