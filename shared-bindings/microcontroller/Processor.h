// microcontroller.Processor: the one processor object, microcontroller.cpu.
#pragma once

#include <cstdint>

#include "py/obj.h"
#include "shared-bindings/microcontroller/ResetReason.h"

#define COMMON_HAL_MCU_PROCESSOR_UID_LENGTH 32

struct mcu_processor_obj_t {
    kt_obj_base_t base;
};

extern const kt_obj_type_t mcu_processor_type;
extern const mcu_processor_obj_t common_hal_mcu_processor_obj;

uint32_t common_hal_mcu_processor_get_frequency(void);
mcu_reset_reason_t common_hal_mcu_processor_get_reset_reason(void);
kt_float_t common_hal_mcu_processor_get_temperature(void);
kt_float_t common_hal_mcu_processor_get_voltage(void);
// The unique id, padded with zeros to its full length.
void common_hal_mcu_processor_get_uid(uint8_t raw_id[COMMON_HAL_MCU_PROCESSOR_UID_LENGTH]);
