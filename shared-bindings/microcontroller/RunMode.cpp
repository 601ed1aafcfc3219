// The members of microcontroller.RunMode.

#include "shared-bindings/microcontroller/RunMode.h"

#include "py/objdict.h"

namespace {

// Ties the run modes to Python member objects and builds the RunMode type that holds and prints
// them. The array follows the enum values, so members[2] is RUNMODE_SAFE_MODE, which is 2.
constinit const kt_enum_member_t members[] = {
    KT_ENUM_MEMBER(mcu_runmode_type, RUNMODE_UF2, KT_QSTR_UF2),
    KT_ENUM_MEMBER(mcu_runmode_type, RUNMODE_NORMAL, KT_QSTR_NORMAL),
    KT_ENUM_MEMBER(mcu_runmode_type, RUNMODE_SAFE_MODE, KT_QSTR_SAFE_MODE),
    KT_ENUM_MEMBER(mcu_runmode_type, RUNMODE_BOOTLOADER, KT_QSTR_BOOTLOADER),
};

KT_DEFINE_ENUM_PRINT(runmode_print, KT_QSTR_microcontroller, KT_QSTR_RunMode);

// The indexes must follow any reordering of the array, because the compiler does not check that a
// name and its slot agree.
const kt_rom_map_elem_t runmode_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_UF2), KT_ROM_PTR(&members[0])},
    {KT_ROM_QSTR(KT_QSTR_NORMAL), KT_ROM_PTR(&members[1])},
    {KT_ROM_QSTR(KT_QSTR_SAFE_MODE), KT_ROM_PTR(&members[2])},
    {KT_ROM_QSTR(KT_QSTR_BOOTLOADER), KT_ROM_PTR(&members[3])},
};
KT_DEFINE_CONST_DICT(runmode_locals_dict, runmode_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(mcu_runmode_type, KT_QSTR_RunMode, KT_TYPE_FLAG_NONE, print, runmode_print, locals_dict,
                         (kt_obj_dict_t *)&runmode_locals_dict);
