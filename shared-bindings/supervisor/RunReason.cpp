// The members of supervisor.RunReason, printed as supervisor.RunReason.NAME.

#include "shared-bindings/supervisor/RunReason.h"

#include "py/objdict.h"
#include "py/print.h"

namespace {

// Represents each run reason as a constant object that pairs the numeric reason with its printable
// name. The locals table exposes these objects as attributes of the type, and
// supervisor_run_reason_to_obj finds the one for a number. Both hand out the same objects, so
// scripts can compare reasons by identity.
struct run_reason_member_t {
    kt_obj_base_t base;
    int16_t value;
    uint16_t name;
};

// The locals table below refers to these entries by index, so inserting or reordering one means
// updating the indices there too.
constinit const run_reason_member_t members[] = {
    {{&supervisor_run_reason_type}, RUN_REASON_STARTUP, KT_QSTR_STARTUP},
    {{&supervisor_run_reason_type}, RUN_REASON_AUTO_RELOAD, KT_QSTR_AUTO_RELOAD},
    {{&supervisor_run_reason_type}, RUN_REASON_SUPERVISOR_RELOAD, KT_QSTR_SUPERVISOR_RELOAD},
    {{&supervisor_run_reason_type}, RUN_REASON_REPL_RELOAD, KT_QSTR_REPL_RELOAD},
};

void run_reason_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const run_reason_member_t *member = (const run_reason_member_t *)KT_OBJ_TO_PTR(self);
    kt_printf(print, "%q.%q.%q", (qstr)KT_QSTR_supervisor, (qstr)KT_QSTR_RunReason, (qstr)member->name);
}

const kt_rom_map_elem_t run_reason_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_STARTUP), KT_ROM_PTR(&members[0])},
    {KT_ROM_QSTR(KT_QSTR_AUTO_RELOAD), KT_ROM_PTR(&members[1])},
    {KT_ROM_QSTR(KT_QSTR_SUPERVISOR_RELOAD), KT_ROM_PTR(&members[2])},
    {KT_ROM_QSTR(KT_QSTR_REPL_RELOAD), KT_ROM_PTR(&members[3])},
};
KT_DEFINE_CONST_DICT(run_reason_locals_dict, run_reason_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(supervisor_run_reason_type, KT_QSTR_RunReason, KT_TYPE_FLAG_NONE, print, run_reason_print,
                         locals_dict, (kt_obj_dict_t *)&run_reason_locals_dict);

// Returns a pointer to the constant entry itself, so nothing is allocated. A reason without an
// entry gives None rather than an error.
kt_obj_t supervisor_run_reason_to_obj(supervisor_run_reason_t reason) {
    for (const run_reason_member_t &member : members) {
        if (member.value == reason) {
            return KT_OBJ_FROM_PTR(&member);
        }
    }
    return kt_const_none;
}
