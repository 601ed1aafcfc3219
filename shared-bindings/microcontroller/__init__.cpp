// The microcontroller module and its pin module.

#include "shared-bindings/microcontroller/__init__.h"

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared-bindings/microcontroller/Processor.h"

// Wraps the port's delay, interrupt and reset functions as Python callables and gathers them in
// one globals table with the processor object, the pin module and the types. The wrappers convert
// or check their argument before the port function runs. A mode given to on_next_reset applies to
// the next reset, so a program that wants it at once calls on_next_reset first and reset after it.
extern const kt_obj_module_t microcontroller_module;

namespace {

kt_obj_t mcu_delay_us(kt_obj_t delay) {
    common_hal_mcu_delay_us((uint32_t)kt_obj_get_int(delay));
    return kt_const_none;
}

kt_obj_t mcu_disable_interrupts() {
    common_hal_mcu_disable_interrupts();
    return kt_const_none;
}

kt_obj_t mcu_enable_interrupts() {
    common_hal_mcu_enable_interrupts();
    return kt_const_none;
}

kt_obj_t mcu_on_next_reset(kt_obj_t run_mode) {
    // Only a RunMode member passes: a plain 2 is refused even though it equals RUNMODE_SAFE_MODE.
    if (!kt_obj_is_exact_type(run_mode, &mcu_runmode_type)) {
        kt_arg_error_invalid(KT_QSTR_run_mode);
    }
    // Unwraps the member to its C value, so RunMode.BOOTLOADER arrives as 3.
    common_hal_mcu_on_next_reset((mcu_runmode_t)kt_enum_get_value(run_mode, &mcu_runmode_type, KT_QSTR_run_mode));
    return kt_const_none;
}

// Needs no return statement despite its return type, because common_hal_mcu_reset is [[noreturn]].
kt_obj_t mcu_reset() { common_hal_mcu_reset(); }

KT_DEFINE_CONST_FUN_OBJ_1(mcu_delay_us_obj, mcu_delay_us);
KT_DEFINE_CONST_FUN_OBJ_0(mcu_disable_interrupts_obj, mcu_disable_interrupts);
KT_DEFINE_CONST_FUN_OBJ_0(mcu_enable_interrupts_obj, mcu_enable_interrupts);
KT_DEFINE_CONST_FUN_OBJ_1(mcu_on_next_reset_obj, mcu_on_next_reset);
KT_DEFINE_CONST_FUN_OBJ_0(mcu_reset_obj, mcu_reset);

// nvm and watchdog are listed with the value None, so reading them gives None and not an
// AttributeError.
const kt_rom_map_elem_t mcu_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_microcontroller)},
    {KT_ROM_QSTR(KT_QSTR_cpu), KT_ROM_PTR(&common_hal_mcu_processor_obj)},
    {KT_ROM_QSTR(KT_QSTR_delay_us), KT_ROM_PTR(&mcu_delay_us_obj)},
    {KT_ROM_QSTR(KT_QSTR_disable_interrupts), KT_ROM_PTR(&mcu_disable_interrupts_obj)},
    {KT_ROM_QSTR(KT_QSTR_enable_interrupts), KT_ROM_PTR(&mcu_enable_interrupts_obj)},
    {KT_ROM_QSTR(KT_QSTR_on_next_reset), KT_ROM_PTR(&mcu_on_next_reset_obj)},
    {KT_ROM_QSTR(KT_QSTR_reset), KT_ROM_PTR(&mcu_reset_obj)},
    {KT_ROM_QSTR(KT_QSTR_nvm), KT_ROM_NONE},
    {KT_ROM_QSTR(KT_QSTR_watchdog), KT_ROM_NONE},
    {KT_ROM_QSTR(KT_QSTR_pin), KT_ROM_PTR(&mcu_pin_module)},
    {KT_ROM_QSTR(KT_QSTR_Pin), KT_ROM_PTR(&mcu_pin_type)},
    {KT_ROM_QSTR(KT_QSTR_Processor), KT_ROM_PTR(&mcu_processor_type)},
    {KT_ROM_QSTR(KT_QSTR_ResetReason), KT_ROM_PTR(&mcu_reset_reason_type)},
    {KT_ROM_QSTR(KT_QSTR_RunMode), KT_ROM_PTR(&mcu_runmode_type)},
};
KT_DEFINE_CONST_DICT(mcu_module_globals, mcu_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(microcontroller_module, mcu_module_globals);
KT_REGISTER_MODULE(KT_QSTR_microcontroller, microcontroller_module);
