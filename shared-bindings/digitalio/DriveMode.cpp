// The members of digitalio.DriveMode.

#include "shared-bindings/digitalio/DriveMode.h"

#include "py/objdict.h"

constinit const kt_enum_member_t digitalio_drive_mode_push_pull_obj =
    KT_ENUM_MEMBER(digitalio_drive_mode_type, DRIVE_MODE_PUSH_PULL, KT_QSTR_PUSH_PULL);
constinit const kt_enum_member_t digitalio_drive_mode_open_drain_obj =
    KT_ENUM_MEMBER(digitalio_drive_mode_type, DRIVE_MODE_OPEN_DRAIN, KT_QSTR_OPEN_DRAIN);

namespace {

KT_DEFINE_ENUM_PRINT(drive_mode_print, KT_QSTR_digitalio, KT_QSTR_DriveMode);

const kt_rom_map_elem_t drive_mode_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_PUSH_PULL), KT_ROM_PTR(&digitalio_drive_mode_push_pull_obj)},
    {KT_ROM_QSTR(KT_QSTR_OPEN_DRAIN), KT_ROM_PTR(&digitalio_drive_mode_open_drain_obj)},
};
KT_DEFINE_CONST_DICT(drive_mode_locals_dict, drive_mode_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(digitalio_drive_mode_type, KT_QSTR_DriveMode, KT_TYPE_FLAG_NONE, print, drive_mode_print,
                         locals_dict, (kt_obj_dict_t *)&drive_mode_locals_dict);
