// The members of digitalio.Pull, and pull arguments.

#include "shared-bindings/digitalio/Pull.h"

#include "py/objdict.h"
#include "py/objexcept.h"

constinit const kt_enum_member_t digitalio_pull_up_obj = KT_ENUM_MEMBER(digitalio_pull_type, PULL_UP, KT_QSTR_UP);
constinit const kt_enum_member_t digitalio_pull_down_obj = KT_ENUM_MEMBER(digitalio_pull_type, PULL_DOWN, KT_QSTR_DOWN);

namespace {

KT_DEFINE_ENUM_PRINT(pull_print, KT_QSTR_digitalio, KT_QSTR_Pull);

const kt_rom_map_elem_t pull_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_UP), KT_ROM_PTR(&digitalio_pull_up_obj)},
    {KT_ROM_QSTR(KT_QSTR_DOWN), KT_ROM_PTR(&digitalio_pull_down_obj)},
};
KT_DEFINE_CONST_DICT(pull_locals_dict, pull_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(digitalio_pull_type, KT_QSTR_Pull, KT_TYPE_FLAG_NONE, print, pull_print, locals_dict,
                         (kt_obj_dict_t *)&pull_locals_dict);

digitalio_pull_t validate_pull(kt_obj_t obj, qstr arg_name) {
    if (obj == KT_ROM_PTR(&digitalio_pull_up_obj)) {
        return PULL_UP;
    }
    if (obj == KT_ROM_PTR(&digitalio_pull_down_obj)) {
        return PULL_DOWN;
    }
    if (obj != kt_const_none) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q must be of type %q or %q, not %q"), arg_name, (qstr)KT_QSTR_Pull,
                                (qstr)KT_QSTR_None, kt_obj_get_type_qstr(obj));
    }
    return PULL_NONE;
}

kt_obj_t digitalio_pull_to_obj(digitalio_pull_t pull) {
    return pull == PULL_NONE ? kt_const_none : kt_enum_find_member(&digitalio_pull_type, pull);
}
