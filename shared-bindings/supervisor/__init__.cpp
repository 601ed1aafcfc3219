// The supervisor module: the board's run cycle as Python sees it.

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "shared-bindings/os/__init__.h"
#include "shared-bindings/supervisor/RunReason.h"
#include "shared-bindings/supervisor/Runtime.h"
#include "shared-bindings/supervisor/StatusBar.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/next_code.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/settings.h"
#include "supervisor/shared/tick.h"

// Gives Python programs control over the run cycle: asking for a reload, choosing what runs next,
// and reading a wrapping millisecond clock, settings and the last traceback. Arguments are turned
// into C values here, while anything that must outlast the call is held by the shared supervisor
// code. Errors leave as Python exceptions through a non-local jump, so nothing after a raising
// call runs. The globals table joins these functions with the runtime and status_bar objects and
// their types.
extern const kt_obj_module_t supervisor_module;

namespace {

kt_obj_t supervisor_reload() {
    reload_initiate(RUN_REASON_SUPERVISOR_RELOAD);
    return kt_const_none;
}

// The text of a str-or-None argument (null for None).
const char *str_or_none(kt_obj_t arg, qstr name) {
    // None is settled before the type test, which would reject it. Null therefore means "not
    // given" to the caller, while a wrong type never returns.
    if (arg == kt_const_none) {
        return nullptr;
    }
    if (!kt_obj_is_str(arg)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q or %q, not %q"), name, (qstr)KT_QSTR_str,
                                (qstr)KT_QSTR_None, kt_obj_get_type_qstr(arg));
    }
    return kt_obj_str_get_str(arg);
}

// The path must exist; os.stat's error becomes a ValueError naming the argument.
void check_exists(const char *path, qstr name) {
    nlr_buf_t nlr;
    // nlr_push gives 0 on the first pass and nonzero when an exception raised below jumps back to
    // this point. The pop belongs only to the path without an exception.
    if (nlr_push(&nlr) == 0) {
        // The result is dropped, since all that matters is whether the call raises.
        common_hal_os_stat(path);
        nlr_pop();
        return;
    }
    // Reached for whatever exception os.stat raised, not just for a missing path; the original
    // error is replaced.
    kt_arg_error_invalid(name);
}

kt_obj_t supervisor_set_next_code_file(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    // These names index args, so their order must match the rows of allowed: ARG_reload_on_error
    // is 3, the fourth row.
    enum { ARG_filename, ARG_working_directory, ARG_reload_on_success, ARG_reload_on_error, ARG_sticky_on_success,
           ARG_sticky_on_error, ARG_sticky_on_reload };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_filename, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_working_directory, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_reload_on_success, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_reload_on_error, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_sticky_on_success, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_sticky_on_error, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_sticky_on_reload, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    const char *filename = str_or_none(args[ARG_filename].u_obj, KT_QSTR_filename);
    const char *directory = str_or_none(args[ARG_working_directory].u_obj, KT_QSTR_working_directory);
    // A filename of None is replaced by a constant string and skips the existence check, whereas a
    // directory of None stays null. Passing None explicitly is allowed even though the argument
    // itself is required.
    if (filename == nullptr) {
        filename = "";
    } else {
        check_exists(filename, KT_QSTR_filename);
    }
    if (directory != nullptr) {
        check_exists(directory, KT_QSTR_working_directory);
    }
    // Packs the five booleans into one byte; a false one adds 0, so with only reload_on_error true
    // the result is that option alone.
    uint8_t options = (args[ARG_reload_on_success].u_bool ? SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS : 0) |
                      (args[ARG_reload_on_error].u_bool ? SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_ERROR : 0) |
                      (args[ARG_sticky_on_success].u_bool ? SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS : 0) |
                      (args[ARG_sticky_on_error].u_bool ? SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_ERROR : 0) |
                      (args[ARG_sticky_on_reload].u_bool ? SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD : 0);
    // Filled in by the call below for the error message; starting at 0 keeps it defined in any
    // case.
    size_t block_size = 0;
    // Both paths have passed their checks by now, so a bad path raises before the call that stores
    // the choice.
    if (!supervisor_set_next_code(filename, directory, options, &block_size)) {
        kt_raise_msg_varg(&kt_type_MemoryError, KT_ERROR_TEXT("memory allocation failed, allocating %u bytes"),
                          (unsigned)block_size);
    }
    return kt_const_none;
}

// Wraps 65.536 s after boot for the first time, so that programs meet the wrap early.
kt_obj_t supervisor_ticks_ms() {
    // 2^29 ms is 536870912 ms, about 6.2 days. Results stay between 0 and 536870911, which suits
    // the small int they are returned as.
    constexpr uint64_t period = 1u << 29;
    // Adding the period first keeps the subtraction from going below zero while the count is under
    // 65536. A count of 0 gives 536805376, 65535 gives 536870911, and 65536 gives 0.
    uint64_t ticks = (supervisor_ticks_ms64() + period - 65536) % period;
    return kt_obj_new_small_int((kt_int_t)ticks);
}

kt_obj_t supervisor_get_previous_traceback() {
    const char *text = supervisor_prev_traceback();
    // Null and empty text both become None, so a program has one case to test.
    if (text == nullptr || text[0] == 0) {
        return kt_const_none;
    }
    return kt_obj_new_str(text, strlen(text));
}

kt_obj_t supervisor_get_setting(size_t n_args, const kt_obj_t *args) {
    kt_obj_t fallback = n_args > 1 ? args[1] : kt_const_none;
    kt_obj_t value;
    // value starts uninitialised and is read only after SETTINGS_OK.
    settings_err_t err = settings_get_obj(kt_obj_str_get_str(args[0]), &value);
    if (err == SETTINGS_OK) {
        return value;
    }
    // Only these two codes yield the fallback. Another error raises even when a default was
    // passed, so the default cannot hide it.
    if (err == SETTINGS_ERR_OPEN || err == SETTINGS_ERR_NOT_FOUND) {
        return fallback;
    }
    kt_arg_error_invalid(KT_QSTR_value);
}

kt_obj_t supervisor_reset_terminal_binding(kt_obj_t x_pixels, kt_obj_t y_pixels) {
    supervisor_reset_terminal(kt_obj_get_int(x_pixels), kt_obj_get_int(y_pixels));
    return kt_const_none;
}

kt_obj_t supervisor_set_usb_identification(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    // The arguments are not examined, so a call with acceptable values raises as well.
    kt_raise_NotImplementedError(KT_ERROR_TEXT("USB identification cannot be changed on this board"));
}

KT_DEFINE_CONST_FUN_OBJ_0(supervisor_reload_obj, supervisor_reload);
KT_DEFINE_CONST_FUN_OBJ_KW(supervisor_set_next_code_file_obj, 1, supervisor_set_next_code_file);
KT_DEFINE_CONST_FUN_OBJ_0(supervisor_ticks_ms_obj, supervisor_ticks_ms);
KT_DEFINE_CONST_FUN_OBJ_0(supervisor_get_previous_traceback_obj, supervisor_get_previous_traceback);
// The limits of 1 and 2 arguments are what let supervisor_get_setting read args[0] without a test
// and treat args[1] as optional.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(supervisor_get_setting_obj, 1, 2, supervisor_get_setting);
KT_DEFINE_CONST_FUN_OBJ_2(supervisor_reset_terminal_obj, supervisor_reset_terminal_binding);
KT_DEFINE_CONST_FUN_OBJ_KW(supervisor_set_usb_identification_obj, 0, supervisor_set_usb_identification);

// SafeModeReason is listed as None, so the name can be looked up although it offers no members.
const kt_rom_map_elem_t supervisor_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_supervisor)},
    {KT_ROM_QSTR(KT_QSTR_runtime), KT_ROM_PTR(&supervisor_runtime_obj)},
    {KT_ROM_QSTR(KT_QSTR_reload), KT_ROM_PTR(&supervisor_reload_obj)},
    {KT_ROM_QSTR(KT_QSTR_RunReason), KT_ROM_PTR(&supervisor_run_reason_type)},
    {KT_ROM_QSTR(KT_QSTR_SafeModeReason), KT_ROM_NONE},
    {KT_ROM_QSTR(KT_QSTR_set_next_code_file), KT_ROM_PTR(&supervisor_set_next_code_file_obj)},
    {KT_ROM_QSTR(KT_QSTR_ticks_ms), KT_ROM_PTR(&supervisor_ticks_ms_obj)},
    {KT_ROM_QSTR(KT_QSTR_get_previous_traceback), KT_ROM_PTR(&supervisor_get_previous_traceback_obj)},
    {KT_ROM_QSTR(KT_QSTR_get_setting), KT_ROM_PTR(&supervisor_get_setting_obj)},
    {KT_ROM_QSTR(KT_QSTR_reset_terminal), KT_ROM_PTR(&supervisor_reset_terminal_obj)},
    {KT_ROM_QSTR(KT_QSTR_set_usb_identification), KT_ROM_PTR(&supervisor_set_usb_identification_obj)},
    {KT_ROM_QSTR(KT_QSTR_status_bar), KT_ROM_PTR(&supervisor_status_bar_obj)},
    {KT_ROM_QSTR(KT_QSTR_Runtime), KT_ROM_PTR(&supervisor_runtime_type)},
    {KT_ROM_QSTR(KT_QSTR_Status_Bar), KT_ROM_PTR(&supervisor_status_bar_type)},
};
KT_DEFINE_CONST_DICT(supervisor_module_globals, supervisor_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(supervisor_module, supervisor_module_globals);
KT_REGISTER_MODULE(KT_QSTR_supervisor, supervisor_module);
