// microcontroller.RunMode: how the processor starts after the next reset.
#pragma once

#include "py/enum.h"

typedef enum : uint8_t {
    RUNMODE_UF2 = 0,
    RUNMODE_NORMAL = 1,
    RUNMODE_SAFE_MODE = 2,
    RUNMODE_BOOTLOADER = 3,
} mcu_runmode_t;

extern const kt_obj_type_t mcu_runmode_type;
