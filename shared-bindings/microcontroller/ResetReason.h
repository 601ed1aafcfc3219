// microcontroller.ResetReason: why the processor last reset.
#pragma once

#include "py/enum.h"

// Declares the reset causes as a one-byte enum, numbered 0 to 7 without gaps, and the Python type
// that exposes them.
typedef enum : uint8_t {
    RESET_REASON_POWER_ON = 0,
    RESET_REASON_BROWNOUT = 1,
    RESET_REASON_SOFTWARE = 2,
    RESET_REASON_DEEP_SLEEP_ALARM = 3,
    RESET_REASON_RESET_PIN = 4,
    RESET_REASON_WATCHDOG = 5,
    RESET_REASON_UNKNOWN = 6,
    RESET_REASON_RESCUE_DEBUG = 7,
} mcu_reset_reason_t;

extern const kt_obj_type_t mcu_reset_reason_type;
