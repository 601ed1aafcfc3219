// supervisor.Runtime: the one object supervisor.runtime and its properties.

#include "shared-bindings/supervisor/Runtime.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "shared-bindings/supervisor/RunReason.h"
#include "shared-bindings/supervisor/property.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/status_leds.h"

namespace {

// Backs the properties of supervisor.runtime. Most getters fetch the current state from the shared
// supervisor functions on each access and box it; setters convert the Python value and pass it on,
// or raise when the board lacks the feature. No state is kept here: the runtime object carries
// only its type pointer and self goes unused. A function becomes a function object, then part of a
// property, then an entry in the type's locals dict, so a new property needs all of these steps.
kt_obj_t runtime_get_usb_connected(kt_obj_t self) { return kt_obj_new_bool(usb_connected()); }
kt_obj_t runtime_get_serial_connected(kt_obj_t self) { return kt_obj_new_bool(serial_connected()); }
kt_obj_t runtime_get_serial_bytes_available(kt_obj_t self) { return kt_obj_new_int((kt_int_t)serial_bytes_available()); }
// Translates the C reason into its RunReason member, so Python compares members and not numbers.
kt_obj_t runtime_get_run_reason(kt_obj_t self) { return supervisor_run_reason_to_obj(supervisor_get_run_reason()); }

kt_obj_t runtime_get_safe_mode_reason(kt_obj_t self) {
    // The raise does not return, hence no return statement. The property still exists, so a read
    // reports NotImplementedError and not a missing attribute.
    kt_raise_NotImplementedError(KT_ERROR_TEXT("safe_mode_reason is not available on this board"));
}

kt_obj_t runtime_get_autoreload(kt_obj_t self) { return kt_obj_new_bool(autoreload_is_enabled()); }

kt_obj_t runtime_set_autoreload(kt_obj_t self, kt_obj_t value) {
    // Goes by Python truth and does not insist on a bool, so 0 or None also switches autoreload
    // off.
    if (kt_obj_is_true(value)) {
        autoreload_enable();
    } else {
        autoreload_disable();
    }
    return kt_const_none;
}

// Reading gives False without an error, so a program can test for the feature before it tries to
// set it.
kt_obj_t runtime_get_ble_workflow(kt_obj_t self) { return kt_const_false; }

kt_obj_t runtime_set_ble_workflow(kt_obj_t self, kt_obj_t value) {
    // Raises whatever the value is, False included, because value is not looked at.
    kt_raise_NotImplementedError(KT_ERROR_TEXT("this board has no BLE"));
}

kt_obj_t runtime_get_rgb_status_brightness(kt_obj_t self) { return kt_obj_new_int(get_status_brightness()); }

kt_obj_t runtime_set_rgb_status_brightness(kt_obj_t self, kt_obj_t value) {
    // The range check must precede the narrowing cast: 256 put straight into a uint8_t would
    // become 0 and turn a too-large request into the lowest level.
    kt_int_t level = kt_arg_validate_int_range(kt_obj_get_int(value), 0, 255, KT_QSTR_brightness);
    set_status_brightness((uint8_t)level);
    return kt_const_none;
}

kt_obj_t runtime_get_display(kt_obj_t self) { return supervisor_primary_display(); }

kt_obj_t runtime_set_display(kt_obj_t self, kt_obj_t value) {
    // The object is handed over as given, so any rule about what counts as a display belongs to
    // supervisor_set_primary_display.
    supervisor_set_primary_display(value);
    return kt_const_none;
}

// The suffix fixes the argument count: 1 for a getter, which takes self alone, and 2 for a setter,
// which takes self and the new value.
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_usb_connected_obj, runtime_get_usb_connected);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_serial_connected_obj, runtime_get_serial_connected);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_serial_bytes_available_obj, runtime_get_serial_bytes_available);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_run_reason_obj, runtime_get_run_reason);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_safe_mode_reason_obj, runtime_get_safe_mode_reason);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_autoreload_obj, runtime_get_autoreload);
KT_DEFINE_CONST_FUN_OBJ_2(runtime_set_autoreload_obj, runtime_set_autoreload);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_ble_workflow_obj, runtime_get_ble_workflow);
KT_DEFINE_CONST_FUN_OBJ_2(runtime_set_ble_workflow_obj, runtime_set_ble_workflow);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_rgb_status_brightness_obj, runtime_get_rgb_status_brightness);
KT_DEFINE_CONST_FUN_OBJ_2(runtime_set_rgb_status_brightness_obj, runtime_set_rgb_status_brightness);
KT_DEFINE_CONST_FUN_OBJ_1(runtime_get_display_obj, runtime_get_display);
KT_DEFINE_CONST_FUN_OBJ_2(runtime_set_display_obj, runtime_set_display);

// These five properties are given a getter alone, so there is no setter for an assignment to
// reach.
SUPERVISOR_READ_ONLY_PROPERTY(runtime_usb_connected_obj, &runtime_get_usb_connected_obj);
SUPERVISOR_READ_ONLY_PROPERTY(runtime_serial_connected_obj, &runtime_get_serial_connected_obj);
SUPERVISOR_READ_ONLY_PROPERTY(runtime_serial_bytes_available_obj, &runtime_get_serial_bytes_available_obj);
SUPERVISOR_READ_ONLY_PROPERTY(runtime_run_reason_obj, &runtime_get_run_reason_obj);
SUPERVISOR_READ_ONLY_PROPERTY(runtime_safe_mode_reason_obj, &runtime_get_safe_mode_reason_obj);
SUPERVISOR_PROPERTY(runtime_autoreload_obj, &runtime_get_autoreload_obj, &runtime_set_autoreload_obj);
// Has a setter although it only raises, so an assignment gets the message about BLE and not a
// general read-only error.
SUPERVISOR_PROPERTY(runtime_ble_workflow_obj, &runtime_get_ble_workflow_obj, &runtime_set_ble_workflow_obj);
SUPERVISOR_PROPERTY(runtime_rgb_status_brightness_obj, &runtime_get_rgb_status_brightness_obj,
                    &runtime_set_rgb_status_brightness_obj);
SUPERVISOR_PROPERTY(runtime_display_obj, &runtime_get_display_obj, &runtime_set_display_obj);

// The entries must point at the property objects. With a function object here, reading
// runtime.autoreload would give a callable and not a bool.
const kt_rom_map_elem_t runtime_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_usb_connected), KT_ROM_PTR(&runtime_usb_connected_obj)},
    {KT_ROM_QSTR(KT_QSTR_serial_connected), KT_ROM_PTR(&runtime_serial_connected_obj)},
    {KT_ROM_QSTR(KT_QSTR_serial_bytes_available), KT_ROM_PTR(&runtime_serial_bytes_available_obj)},
    {KT_ROM_QSTR(KT_QSTR_run_reason), KT_ROM_PTR(&runtime_run_reason_obj)},
    {KT_ROM_QSTR(KT_QSTR_safe_mode_reason), KT_ROM_PTR(&runtime_safe_mode_reason_obj)},
    {KT_ROM_QSTR(KT_QSTR_autoreload), KT_ROM_PTR(&runtime_autoreload_obj)},
    {KT_ROM_QSTR(KT_QSTR_ble_workflow), KT_ROM_PTR(&runtime_ble_workflow_obj)},
    {KT_ROM_QSTR(KT_QSTR_rgb_status_brightness), KT_ROM_PTR(&runtime_rgb_status_brightness_obj)},
    {KT_ROM_QSTR(KT_QSTR_display), KT_ROM_PTR(&runtime_display_obj)},
};
KT_DEFINE_CONST_DICT(runtime_locals_dict, runtime_locals_table);

} // namespace

// The special-accessors flag goes with a locals dict that holds properties; ResetReason and
// RunMode, whose dicts hold plain members, do without it.
KT_DEFINE_CONST_OBJ_TYPE(supervisor_runtime_type, KT_QSTR_Runtime, KT_TYPE_FLAG_SPECIAL_ACCESSORS, locals_dict,
                         (kt_obj_dict_t *)&runtime_locals_dict);

constinit const supervisor_runtime_obj_t supervisor_runtime_obj = {{&supervisor_runtime_type}};
