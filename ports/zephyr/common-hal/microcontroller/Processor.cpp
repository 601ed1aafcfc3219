// The processor: a fixed clock, no temperature sensor read, and the operating system's
// hardware information for the reset cause and the unique id.

#include "shared-bindings/microcontroller/Processor.h"

#include <cstring>

#include "lib/rtos/hwinfo.h"
#include "lib/rtos/printk.h"

uint32_t common_hal_mcu_processor_get_frequency(void) { return 150000000; }

kt_float_t common_hal_mcu_processor_get_temperature(void) { return 0.0f; }

kt_float_t common_hal_mcu_processor_get_voltage(void) { return 3.3f; }

// First match wins, in the order the hardware information reports causes.
mcu_reset_reason_t common_hal_mcu_processor_get_reset_reason(void) {
    uint32_t cause;
    if (hwinfo_get_reset_cause(&cause) != 0) {
        return RESET_REASON_UNKNOWN;
    }
    static constinit const struct {
        uint32_t flag;
        mcu_reset_reason_t reason;
    } order[] = {{RESET_POR, RESET_REASON_POWER_ON},
                 {RESET_SOFTWARE, RESET_REASON_SOFTWARE},
                 {RESET_WATCHDOG, RESET_REASON_WATCHDOG},
                 {RESET_BROWNOUT, RESET_REASON_BROWNOUT},
                 {RESET_PIN, RESET_REASON_RESET_PIN}};
    for (const auto &entry : order) {
        if (cause & entry.flag) {
            return entry.reason;
        }
    }
    return RESET_REASON_UNKNOWN;
}

void common_hal_mcu_processor_get_uid(uint8_t raw_id[COMMON_HAL_MCU_PROCESSOR_UID_LENGTH]) {
    std::memset(raw_id, 0, COMMON_HAL_MCU_PROCESSOR_UID_LENGTH);
    ssize_t length = hwinfo_get_device_id(raw_id, COMMON_HAL_MCU_PROCESSOR_UID_LENGTH);
    if (length < 0) {
        printk("UID retrieval failed: %d\n", (int)length);
        std::memset(raw_id, 0, COMMON_HAL_MCU_PROCESSOR_UID_LENGTH);
    } else if (length < COMMON_HAL_MCU_PROCESSOR_UID_LENGTH) {
        printk("UID shorter %d than defined length %d\n", (int)length, COMMON_HAL_MCU_PROCESSOR_UID_LENGTH);
    }
}
