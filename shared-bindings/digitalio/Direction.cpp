// The members of digitalio.Direction.

#include "shared-bindings/digitalio/Direction.h"

#include "py/objdict.h"

constinit const kt_enum_member_t digitalio_direction_input_obj =
    KT_ENUM_MEMBER(digitalio_direction_type, DIRECTION_INPUT, KT_QSTR_INPUT);
constinit const kt_enum_member_t digitalio_direction_output_obj =
    KT_ENUM_MEMBER(digitalio_direction_type, DIRECTION_OUTPUT, KT_QSTR_OUTPUT);

namespace {

KT_DEFINE_ENUM_PRINT(direction_print, KT_QSTR_digitalio, KT_QSTR_Direction);

const kt_rom_map_elem_t direction_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_INPUT), KT_ROM_PTR(&digitalio_direction_input_obj)},
    {KT_ROM_QSTR(KT_QSTR_OUTPUT), KT_ROM_PTR(&digitalio_direction_output_obj)},
};
KT_DEFINE_CONST_DICT(direction_locals_dict, direction_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(digitalio_direction_type, KT_QSTR_Direction, KT_TYPE_FLAG_NONE, print, direction_print,
                         locals_dict, (kt_obj_dict_t *)&direction_locals_dict);
