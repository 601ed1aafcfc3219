// The sys module (also importable as usys): the interpreter's lists and dicts, the console
// streams, the identity of the firmware, exit and print_exception. sys.path lives in the
// interpreter state and is reached through the module's delegate, so a program can replace it.

#include "py/modsys.h"

#include "py/bc.h"

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/persistentcode.h"
#include "py/runtime.h"
#include "py/print.h"
#include "py/stream.h"
#include "supervisor/shared/sys_stdio.h"
#include "supervisor/shared/version.h"

namespace {

// ---- Firmware identity ----

// The number of the version text after `skip` dots ("10.4.0-alpha.2": 10, 4, 0).
constexpr kt_int_t version_part(const char *text, int skip) {
    // Skipping consumes characters up to and including the wanted dot, so text ends on the first
    // character after it. With skip 2, "10.4.0-alpha.2" leaves "0-alpha.2". Text with too few dots
    // would be read past its end, which constant evaluation rejects, so the constinit tuple below
    // would fail to compile.
    for (; skip > 0; ++text) {
        if (*text == '.') {
            --skip;
        }
    }
    kt_int_t value = 0;
    // Reading stops at the first non-digit, so the "-alpha.2" suffix is ignored; a part that
    // doesn't start with a digit gives 0.
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
    }
    return value;
}

// The leading "3.4.0" is the language version and must agree with version_info_obj below, which
// spells it out again as numbers.
KT_DEFINE_CONST_STR(version_obj, "3.4.0; Lodestone " LODESTONE_VERSION_TEXT " on " LODESTONE_BUILD_DATE);
KT_DEFINE_CONST_STR(machine_obj, LODESTONE_BOARD_NAME " with " LODESTONE_MCU_NAME);

constinit const kt_obj_tuple_with_items_t<3> version_info_obj = {{&kt_type_tuple}, 3, {KT_ROM_INT(3), KT_ROM_INT(4), KT_ROM_INT(0)}};

constinit const kt_obj_tuple_with_items_t<4> firmware_version_obj = {
    {&kt_type_tuple},
    4,
    {KT_ROM_INT(version_part(LODESTONE_VERSION_TEXT, 0)), KT_ROM_INT(version_part(LODESTONE_VERSION_TEXT, 1)),
     KT_ROM_INT(version_part(LODESTONE_VERSION_TEXT, 2)), KT_ROM_QSTR(KT_QSTR_)}};

// Names are matched to the items of implementation_obj by position, so both lists must keep the
// same order and length.
constinit const qstr implementation_fields[] = {KT_QSTR_name, KT_QSTR_version, KT_QSTR__machine, KT_QSTR__kty};

// An attribute tuple: the items, then the address of the field names.
KT_CONSTINIT const kt_obj_tuple_with_items_t<5> implementation_obj = {
    {&kt_type_attrtuple},
    4,
    {KT_ROM_QSTR(KT_QSTR_lodestone), KT_ROM_PTR(&firmware_version_obj), KT_ROM_PTR(&machine_obj),
     KT_ROM_INT(KT_KTY_IMPLEMENTATION_VALUE), KT_ROM_PTR(implementation_fields)}};

// sys.maxsize: 2**31 - 1, an arbitrary-precision integer (it does not fit a small int).
constinit const mpz_dig_t maxsize_digits[] = {0xffff, 0x7fff};
// The digits are stored lowest first: 0x7fff * 65536 + 0xffff = 2147483647. The 1 marks the digit
// buffer as fixed, so the mpz code traps instead of reallocating this constant array.
constinit const kt_obj_int_t maxsize_obj = {{&kt_type_int}, {0, 1, 2, 2, const_cast<mpz_dig_t *>(maxsize_digits)}};

// ---- Functions ----

kt_obj_t sys_exit(size_t n_args, const kt_obj_t *args) {
    // Without an argument the exception carries no value; otherwise the argument is passed on in
    // the SystemExit. Both paths raise, so nothing is returned.
    if (n_args == 0) {
        nlr_raise(kt_obj_new_exception(&kt_type_SystemExit));
    }
    kt_raise_type_arg(&kt_type_SystemExit, args[0]);
}

kt_obj_t sys_print_exception(size_t n_args, const kt_obj_t *args) {
    kt_print_t out = kt_sys_stdout_print;
    if (n_args > 1 && args[1] != kt_const_none) {
        out = {KT_OBJ_TO_PTR(args[1]), kt_object_write_adaptor};
    }
    kt_obj_print_exception(&out, args[0]);
    return kt_const_none;
}

// The exception being handled by the running code or its callers, as a (type, value,
// traceback) triple of Nones when there is none.
kt_obj_t sys_exc_info() {
    kt_obj_t exc = kt_vm_handled_exception();
    kt_obj_t items[3] = {kt_const_none, kt_const_none, kt_const_none};
    if (exc != KT_OBJ_NULL) {
        items[0] = KT_OBJ_FROM_PTR(kt_obj_get_type(exc));
        items[1] = exc;
        items[2] = kt_load_attr(exc, KT_QSTR___traceback__);
    }
    return kt_obj_new_tuple(3, items);
}

kt_obj_t sys_exception() {
    kt_obj_t exc = kt_vm_handled_exception();
    return exc == KT_OBJ_NULL ? kt_const_none : exc;
}

KT_DEFINE_CONST_FUN_OBJ_0(sys_exc_info_obj, sys_exc_info);
KT_DEFINE_CONST_FUN_OBJ_0(sys_exception_obj, sys_exception);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(sys_exit_obj, 0, 1, sys_exit);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(sys_print_exception_obj, 1, 2, sys_print_exception);

KT_CONSTINIT const kt_rom_map_elem_t sys_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___stderr__), KT_ROM_PTR(&kt_sys_stderr_obj)},
    {KT_ROM_QSTR(KT_QSTR___stdin__), KT_ROM_PTR(&kt_sys_stdin_obj)},
    {KT_ROM_QSTR(KT_QSTR___stdout__), KT_ROM_PTR(&kt_sys_stdout_obj)},
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_sys)},
    {KT_ROM_QSTR(KT_QSTR_argv), KT_ROM_PTR(&KT_STATE_VM(kt_sys_argv_obj))},
    {KT_ROM_QSTR(KT_QSTR_byteorder), KT_ROM_QSTR(KT_QSTR_little)},
    {KT_ROM_QSTR(KT_QSTR_exc_info), KT_ROM_PTR(&sys_exc_info_obj)},
    {KT_ROM_QSTR(KT_QSTR_exception), KT_ROM_PTR(&sys_exception_obj)},
    {KT_ROM_QSTR(KT_QSTR_exit), KT_ROM_PTR(&sys_exit_obj)},
    {KT_ROM_QSTR(KT_QSTR_flags), KT_ROM_PTR(&kt_sys_flags_obj)},
    {KT_ROM_QSTR(KT_QSTR_float_info), KT_ROM_PTR(&kt_sys_float_info_obj)},
    {KT_ROM_QSTR(KT_QSTR_getrecursionlimit), KT_ROM_PTR(&kt_sys_getrecursionlimit_obj)},
    {KT_ROM_QSTR(KT_QSTR_getsizeof), KT_ROM_PTR(&kt_sys_getsizeof_obj)},
    {KT_ROM_QSTR(KT_QSTR_implementation), KT_ROM_PTR(&implementation_obj)},
    {KT_ROM_QSTR(KT_QSTR_int_info), KT_ROM_PTR(&kt_sys_int_info_obj)},
    {KT_ROM_QSTR(KT_QSTR_maxsize), KT_ROM_PTR(&maxsize_obj)},
    {KT_ROM_QSTR(KT_QSTR_modules), KT_ROM_PTR(&KT_STATE_VM(kt_loaded_modules_dict))},
    {KT_ROM_QSTR(KT_QSTR_platform), KT_ROM_QSTR(KT_QSTR_Zephyr)},
    {KT_ROM_QSTR(KT_QSTR_print_exception), KT_ROM_PTR(&sys_print_exception_obj)},
    {KT_ROM_QSTR(KT_QSTR_setrecursionlimit), KT_ROM_PTR(&kt_sys_setrecursionlimit_obj)},
    {KT_ROM_QSTR(KT_QSTR_version), KT_ROM_PTR(&version_obj)},
    {KT_ROM_QSTR(KT_QSTR_version_info), KT_ROM_PTR(&version_info_obj)},
};

KT_DEFINE_CONST_DICT(sys_module_globals, sys_module_globals_table);

} // namespace

extern const kt_obj_module_t sys_module;
KT_DEFINE_CONST_MODULE(sys_module, sys_module_globals);
KT_REGISTER_MODULE(KT_QSTR_sys, sys_module);

// The attributes a program may replace: sys.path, and the console streams (for
// contextlib.redirect_stdout, test output capture, a logging stream). None is deleted.
void kt_sys_attr_delegate(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    (void)self;
    size_t slot;
    const kt_sys_stdio_obj_t *console = nullptr;
    if (attr == KT_QSTR_path) {
        slot = KT_SYS_MUTABLE_PATH;
    } else if (attr == KT_QSTR_stdout) {
        slot = KT_SYS_MUTABLE_STDOUT;
        console = &kt_sys_stdout_obj;
    } else if (attr == KT_QSTR_stderr) {
        slot = KT_SYS_MUTABLE_STDERR;
        console = &kt_sys_stderr_obj;
    } else if (attr == KT_QSTR_stdin) {
        slot = KT_SYS_MUTABLE_STDIN;
        console = &kt_sys_stdin_obj;
    } else {
        return;
    }
    kt_obj_t &value = KT_STATE_VM(sys_mutable)[slot];
    if (dest[0] == KT_OBJ_NULL) {
        dest[0] = value != KT_OBJ_NULL ? value : KT_OBJ_FROM_PTR(console);
    } else if (dest[1] != KT_OBJ_NULL) {
        // the console itself is kept as null, so native writes take the fast path
        value = console != nullptr && dest[1] == KT_OBJ_FROM_PTR(console) ? KT_OBJ_NULL : dest[1];
        dest[0] = KT_OBJ_NULL;
    }
}

KT_REGISTER_MODULE_DELEGATION(sys_module, kt_sys_attr_delegate);
