// The traceback module: print_exception, format_exception, format_exception_only, print_exc
// and format_exc, with CPython's text.

#include "py/argcheck.h"
#include "py/bc.h"
#include "py/misc.h"
#include "py/modtraceback.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/vstr.h"

namespace {

// Binds the Python-level traceback functions to the kt_traceback_* functions that do the
// formatting and printing. Each keyword-taking wrapper parses its call against a constant argument
// table into an array of values, then passes those on by position, so a table's order must agree
// with the indexes used to read it. Null stands for an argument that was not given and None for an
// explicit or harmless default, and the wrappers translate between the two where a callee expects
// the other. The function objects, the globals table and the module registration at the end make
// the wrappers reachable from Python.
enum { ARG_exc, ARG_value, ARG_tb, ARG_limit, ARG_file, ARG_chain, ARG_COUNT };

// value and tb stay null when not given: they must come together. format_exception takes the
// same arguments but file.
constinit const kt_arg_t exception_args[] = {
    {KT_QSTR_exc, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_value, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_tb, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_limit, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_file, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_chain, KT_ARG_BOOL, {.u_bool = true}},
};
// Catches an entry added to the table or the enum alone. It compares only the counts, so two
// swapped entries would still compile and be read under the wrong index.
static_assert(KT_ARRAY_SIZE(exception_args) == ARG_COUNT);

// print_exc and format_exc report the exception being handled.
enum { ARG_exc_limit, ARG_exc_file, ARG_exc_chain };
// file can default to None here, because print_exc has no need to tell an omitted file from None.
constinit const kt_arg_t print_exc_args[] = {
    {KT_QSTR_limit, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_file, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_chain, KT_ARG_BOOL, {.u_bool = true}},
};
// Without file, chain moves up to index 1, while ARG_exc_chain is 2. The ARG_exc_* indexes
// therefore fit print_exc_args only.
constinit const kt_arg_t format_exc_args[] = {
    {KT_QSTR_limit, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_chain, KT_ARG_BOOL, {.u_bool = true}},
};

// Turns the null that means no exception is being handled into None, so print_exc and format_exc
// always pass on a real object.
kt_obj_t handled_or_none() {
    kt_obj_t exc = kt_vm_handled_exception();
    return exc == KT_OBJ_NULL ? kt_const_none : exc;
}

kt_obj_t traceback_print_exception(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t v[ARG_COUNT];
    kt_arg_parse_all(n_args, args, kw_args, ARG_COUNT, exception_args, v);
    // The shared table leaves an omitted file null for the sake of format_exception, but the
    // printing function takes None to mean standard error.
    kt_obj_t file = v[ARG_file].u_obj == KT_OBJ_NULL ? kt_const_none : v[ARG_file].u_obj;
    return kt_traceback_print_exception(v[ARG_exc].u_obj, v[ARG_value].u_obj, v[ARG_tb].u_obj, v[ARG_limit].u_obj,
                                        file, v[ARG_chain].u_bool);
}

kt_obj_t traceback_format_exception(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t v[ARG_COUNT];
    kt_arg_parse_all(n_args, args, kw_args, ARG_COUNT, exception_args, v);
    // Any object here means the caller gave file, so format_exception(e, file=None) raises too.
    // This test is why the table's default for file is null and not None.
    if (v[ARG_file].u_obj != KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unexpected keyword argument '%q'"), (qstr)KT_QSTR_file);
    }
    return kt_traceback_format_exception(v[ARG_exc].u_obj, v[ARG_value].u_obj, v[ARG_tb].u_obj, v[ARG_limit].u_obj,
                                         v[ARG_chain].u_bool);
}

kt_obj_t traceback_format_exception_only(size_t n_args, const kt_obj_t *args) {
    // The function object below admits one or two arguments, so args[0] exists. A missing value
    // goes on as null, which keeps it distinct from a None that was passed.
    return kt_traceback_format_exception_only(args[0], n_args > 1 ? args[1] : KT_OBJ_NULL);
}

kt_obj_t traceback_print_exc(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t v[KT_ARRAY_SIZE(print_exc_args)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(print_exc_args), print_exc_args, v);
    return kt_traceback_print_exception(handled_or_none(), KT_OBJ_NULL, KT_OBJ_NULL, v[ARG_exc_limit].u_obj,
                                        v[ARG_exc_file].u_obj, v[ARG_exc_chain].u_bool);
}

// Formats the handled exception as a list of strings and joins them into one, with nothing added
// between the pieces.
kt_obj_t traceback_format_exc(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t v[KT_ARRAY_SIZE(format_exc_args)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(format_exc_args), format_exc_args, v);
    // v[0] is limit and v[1] is chain, following format_exc_args.
    kt_obj_t list = kt_traceback_format_exception(handled_or_none(), KT_OBJ_NULL, KT_OBJ_NULL, v[0].u_obj,
                                                  v[1].u_bool);
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    vstr_t text;
    // 64 is only the starting capacity; the buffer grows as pieces are added.
    vstr_init(&text, 64);
    for (size_t i = 0; i < n; ++i) {
        size_t len;
        const char *s = kt_obj_str_get_data(items[i], &len);
        // Copies by explicit length, so a zero byte inside a piece does not cut it short.
        vstr_add_strn(&text, s, len);
    }
    return kt_obj_new_str_from_utf8_vstr(&text);
}

// The functions over frames take (tb or f, limit) and, when they print, file.
constinit const kt_arg_t tb_args[] = {
    {KT_QSTR_tb, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_limit, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_file, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
};
// f is optional, unlike tb in tb_args, which is why the stack functions are defined below with a
// minimum of 0 arguments.
constinit const kt_arg_t stack_args[] = {
    {KT_QSTR_f, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_limit, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    {KT_QSTR_file, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
};

// These two adapters give the extract functions the four-parameter shape that frames_fun calls,
// dropping the file and the flag.
kt_obj_t extract_tb(kt_obj_t tb, kt_obj_t limit, kt_obj_t, bool) { return kt_traceback_extract_tb(tb, limit); }
kt_obj_t extract_stack(kt_obj_t f, kt_obj_t limit, kt_obj_t, bool) { return kt_traceback_extract_stack(f, limit); }

// One wrapper for all the functions over frames, specialised at compile time by callee, table and
// whether it prints. Both tables put file last, so parsing only the first two entries removes it
// from the functions that do not print. For example, format_tb(tb, 5) parses two entries and calls
// kt_traceback_format_tb(tb, 5, None, false), while print_tb(tb, 5) parses three and passes true.
template <kt_obj_t (*Fn)(kt_obj_t, kt_obj_t, kt_obj_t, bool), const kt_arg_t *Table, bool ToFile>
kt_obj_t frames_fun(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, args, kw_args, ToFile ? 3 : 2, Table, v);
    // v[2] is filled only when three entries were parsed, so it must not be read otherwise.
    return Fn(v[0].u_obj, v[1].u_obj, ToFile ? v[2].u_obj : kt_const_none, ToFile);
}

// The number is the fewest arguments accepted: 1 where the first is required, 0 where all have
// defaults.
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_print_exception_obj, 1, traceback_print_exception);
// The extra parentheses keep the commas of the template arguments from splitting the macro's
// arguments.
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_print_tb_obj, 1, (frames_fun<kt_traceback_format_tb, tb_args, true>));
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_format_tb_obj, 1, (frames_fun<kt_traceback_format_tb, tb_args, false>));
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_extract_tb_obj, 1, (frames_fun<extract_tb, tb_args, false>));
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_print_stack_obj, 0, (frames_fun<kt_traceback_format_stack, stack_args, true>));
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_format_stack_obj, 0, (frames_fun<kt_traceback_format_stack, stack_args, false>));
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_extract_stack_obj, 0, (frames_fun<extract_stack, stack_args, false>));
KT_DEFINE_CONST_FUN_OBJ_1(traceback_format_list_obj, kt_traceback_format_list);
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_format_exception_obj, 1, traceback_format_exception);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(traceback_format_exception_only_obj, 1, 2, traceback_format_exception_only);
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_print_exc_obj, 0, traceback_print_exc);
KT_DEFINE_CONST_FUN_OBJ_KW(traceback_format_exc_obj, 0, traceback_format_exc);

// Python sees only what is listed here, so a new function needs an entry as well as its function
// object.
KT_CONSTINIT const kt_rom_map_elem_t traceback_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_traceback)},
    {KT_ROM_QSTR(KT_QSTR_format_exc), KT_ROM_PTR(&traceback_format_exc_obj)},
    {KT_ROM_QSTR(KT_QSTR_format_exception), KT_ROM_PTR(&traceback_format_exception_obj)},
    {KT_ROM_QSTR(KT_QSTR_format_exception_only), KT_ROM_PTR(&traceback_format_exception_only_obj)},
    {KT_ROM_QSTR(KT_QSTR_print_exc), KT_ROM_PTR(&traceback_print_exc_obj)},
    {KT_ROM_QSTR(KT_QSTR_print_exception), KT_ROM_PTR(&traceback_print_exception_obj)},
    {KT_ROM_QSTR(KT_QSTR_format_tb), KT_ROM_PTR(&traceback_format_tb_obj)},
    {KT_ROM_QSTR(KT_QSTR_extract_tb), KT_ROM_PTR(&traceback_extract_tb_obj)},
    {KT_ROM_QSTR(KT_QSTR_format_list), KT_ROM_PTR(&traceback_format_list_obj)},
    {KT_ROM_QSTR(KT_QSTR_extract_stack), KT_ROM_PTR(&traceback_extract_stack_obj)},
    {KT_ROM_QSTR(KT_QSTR_format_stack), KT_ROM_PTR(&traceback_format_stack_obj)},
    {KT_ROM_QSTR(KT_QSTR_print_stack), KT_ROM_PTR(&traceback_print_stack_obj)},
    {KT_ROM_QSTR(KT_QSTR_print_tb), KT_ROM_PTR(&traceback_print_tb_obj)},
};

KT_DEFINE_CONST_DICT(traceback_module_globals, traceback_module_globals_table);

} // namespace

// A const object at namespace scope has internal linkage by default in C++; declaring it extern
// first gives the definition external linkage.
extern const kt_obj_module_t traceback_module;
KT_DEFINE_CONST_MODULE(traceback_module, traceback_module_globals);
KT_REGISTER_MODULE(KT_QSTR_traceback, traceback_module);
