// The members of microcontroller.ResetReason.

#include "shared-bindings/microcontroller/ResetReason.h"

#include "py/objdict.h"

namespace {

// Defines the member objects of ResetReason, each tying a C enum value to a name, and the type
// that holds and prints them. The array follows the order of the enum values, so members[n] stands
// for value n: members[5] is RESET_REASON_WATCHDOG, which is 5. Members refer to the type and the
// type's dict refers back to the members; the header's extern declaration makes that circle
// possible.
constinit const kt_enum_member_t members[] = {
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_POWER_ON, KT_QSTR_POWER_ON),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_BROWNOUT, KT_QSTR_BROWNOUT),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_SOFTWARE, KT_QSTR_SOFTWARE),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_DEEP_SLEEP_ALARM, KT_QSTR_DEEP_SLEEP_ALARM),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_RESET_PIN, KT_QSTR_RESET_PIN),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_WATCHDOG, KT_QSTR_WATCHDOG),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_UNKNOWN, KT_QSTR_UNKNOWN),
    KT_ENUM_MEMBER(mcu_reset_reason_type, RESET_REASON_RESCUE_DEBUG, KT_QSTR_RESCUE_DEBUG),
};

KT_DEFINE_ENUM_PRINT(reset_reason_print, KT_QSTR_microcontroller, KT_QSTR_ResetReason);

// Entries pick members by index, so inserting or moving one in the array means renumbering here. A
// mismatch would still compile and put a name on the wrong member.
const kt_rom_map_elem_t reset_reason_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_POWER_ON), KT_ROM_PTR(&members[0])},
    {KT_ROM_QSTR(KT_QSTR_BROWNOUT), KT_ROM_PTR(&members[1])},
    {KT_ROM_QSTR(KT_QSTR_SOFTWARE), KT_ROM_PTR(&members[2])},
    {KT_ROM_QSTR(KT_QSTR_DEEP_SLEEP_ALARM), KT_ROM_PTR(&members[3])},
    {KT_ROM_QSTR(KT_QSTR_RESET_PIN), KT_ROM_PTR(&members[4])},
    {KT_ROM_QSTR(KT_QSTR_WATCHDOG), KT_ROM_PTR(&members[5])},
    {KT_ROM_QSTR(KT_QSTR_UNKNOWN), KT_ROM_PTR(&members[6])},
    {KT_ROM_QSTR(KT_QSTR_RESCUE_DEBUG), KT_ROM_PTR(&members[7])},
};
KT_DEFINE_CONST_DICT(reset_reason_locals_dict, reset_reason_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(mcu_reset_reason_type, KT_QSTR_ResetReason, KT_TYPE_FLAG_NONE, print, reset_reason_print,
                         locals_dict, (kt_obj_dict_t *)&reset_reason_locals_dict);
