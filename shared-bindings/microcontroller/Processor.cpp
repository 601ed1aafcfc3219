// microcontroller.Processor: read-only properties of the processor.

#include "shared-bindings/microcontroller/Processor.h"

#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "shared-bindings/util/property.h"

namespace {

// Exposes processor readings as read-only attributes. A getter calls its common_hal function and
// boxes the C result as a Python object; it is then wrapped as a one-argument function object,
// wrapped again as a getter-only property, and entered in the type's locals dict. Nothing is
// cached here, so a repeated read asks the port again. The getters ignore self, since the
// processor object holds nothing but its type.
kt_obj_t processor_get_frequency(kt_obj_t self) {
    return kt_obj_new_int_from_uint(common_hal_mcu_processor_get_frequency());
}

kt_obj_t processor_get_reset_reason(kt_obj_t self) {
    // Looks up the member object for the port's C value, so Python gets ResetReason.WATCHDOG and
    // not the number 5.
    return kt_enum_find_member(&mcu_reset_reason_type, common_hal_mcu_processor_get_reset_reason());
}

kt_obj_t processor_get_temperature(kt_obj_t self) {
    return kt_obj_new_float(common_hal_mcu_processor_get_temperature());
}

kt_obj_t processor_get_voltage(kt_obj_t self) { return kt_obj_new_float(common_hal_mcu_processor_get_voltage()); }

kt_obj_t processor_get_uid(kt_obj_t self) {
    uint8_t raw_id[COMMON_HAL_MCU_PROCESSOR_UID_LENGTH];
    // The port pads a shorter id with zeros, so the whole buffer can be handed on and the
    // bytearray is 32 bytes long whatever the id's own length.
    common_hal_mcu_processor_get_uid(raw_id);
    return kt_obj_new_bytearray(sizeof raw_id, raw_id);
}

KT_DEFINE_CONST_FUN_OBJ_1(processor_get_frequency_obj, processor_get_frequency);
KT_DEFINE_CONST_FUN_OBJ_1(processor_get_reset_reason_obj, processor_get_reset_reason);
KT_DEFINE_CONST_FUN_OBJ_1(processor_get_temperature_obj, processor_get_temperature);
KT_DEFINE_CONST_FUN_OBJ_1(processor_get_voltage_obj, processor_get_voltage);
KT_DEFINE_CONST_FUN_OBJ_1(processor_get_uid_obj, processor_get_uid);

KT_DEFINE_PROPERTY_GETTER(processor_frequency_obj, &processor_get_frequency_obj);
KT_DEFINE_PROPERTY_GETTER(processor_reset_reason_obj, &processor_get_reset_reason_obj);
KT_DEFINE_PROPERTY_GETTER(processor_temperature_obj, &processor_get_temperature_obj);
KT_DEFINE_PROPERTY_GETTER(processor_voltage_obj, &processor_get_voltage_obj);
KT_DEFINE_PROPERTY_GETTER(processor_uid_obj, &processor_get_uid_obj);

const kt_rom_map_elem_t processor_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_frequency), KT_ROM_PTR(&processor_frequency_obj)},
    {KT_ROM_QSTR(KT_QSTR_reset_reason), KT_ROM_PTR(&processor_reset_reason_obj)},
    {KT_ROM_QSTR(KT_QSTR_temperature), KT_ROM_PTR(&processor_temperature_obj)},
    {KT_ROM_QSTR(KT_QSTR_uid), KT_ROM_PTR(&processor_uid_obj)},
    {KT_ROM_QSTR(KT_QSTR_voltage), KT_ROM_PTR(&processor_voltage_obj)},
};
KT_DEFINE_CONST_DICT(processor_locals_dict, processor_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(mcu_processor_type, KT_QSTR_Processor, KT_TYPE_FLAG_SPECIAL_ACCESSORS, locals_dict,
                         (kt_obj_dict_t *)&processor_locals_dict);

// constinit demands compile-time initialisation, so the object is ready before any start-up code
// could use it.
constinit const mcu_processor_obj_t common_hal_mcu_processor_obj = {{&mcu_processor_type}};
