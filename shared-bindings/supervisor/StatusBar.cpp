// supervisor.Status_Bar and its console and display switches.

#include "shared-bindings/supervisor/StatusBar.h"

#include "py/objdict.h"
#include "py/objfun.h"
#include "shared-bindings/supervisor/property.h"
#include "supervisor/shared/status_bar.h"

namespace {

// Lets scripts read and switch the two outputs of the status bar as properties. Getters and
// setters translate between Python truth values and the supervisor's status bar functions, which
// hold the actual settings. Property objects pair them up, and the locals table attaches them to
// the type of one constant, stateless object.
kt_obj_t status_bar_get_console(kt_obj_t self) { return kt_obj_new_bool(supervisor_status_bar_get_console()); }

// Any object is accepted and reduced to its truth value, so 0, None and an empty string all switch
// the console output off.
kt_obj_t status_bar_set_console(kt_obj_t self, kt_obj_t value) {
    supervisor_status_bar_set_console(kt_obj_is_true(value));
    return kt_const_none;
}

kt_obj_t status_bar_get_display(kt_obj_t self) { return kt_obj_new_bool(supervisor_status_bar_get_display()); }

kt_obj_t status_bar_set_display(kt_obj_t self, kt_obj_t value) {
    supervisor_status_bar_set_display(kt_obj_is_true(value));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(status_bar_get_console_obj, status_bar_get_console);
KT_DEFINE_CONST_FUN_OBJ_2(status_bar_set_console_obj, status_bar_set_console);
KT_DEFINE_CONST_FUN_OBJ_1(status_bar_get_display_obj, status_bar_get_display);
KT_DEFINE_CONST_FUN_OBJ_2(status_bar_set_display_obj, status_bar_set_display);

SUPERVISOR_PROPERTY(status_bar_console_obj, &status_bar_get_console_obj, &status_bar_set_console_obj);
SUPERVISOR_PROPERTY(status_bar_display_obj, &status_bar_get_display_obj, &status_bar_set_display_obj);

const kt_rom_map_elem_t status_bar_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_console), KT_ROM_PTR(&status_bar_console_obj)},
    {KT_ROM_QSTR(KT_QSTR_display), KT_ROM_PTR(&status_bar_display_obj)},
};
KT_DEFINE_CONST_DICT(status_bar_locals_dict, status_bar_locals_table);

} // namespace

// The flag is needed because the dictionary holds property objects, whose getters and setters must
// run on attribute access.
KT_DEFINE_CONST_OBJ_TYPE(supervisor_status_bar_type, KT_QSTR_Status_Bar, KT_TYPE_FLAG_SPECIAL_ACCESSORS, locals_dict,
                         (kt_obj_dict_t *)&status_bar_locals_dict);

constinit const supervisor_status_bar_obj_t supervisor_status_bar_obj = {{&supervisor_status_bar_type}};
