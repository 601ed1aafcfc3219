// Defaults for the hardware functions the run cycle calls (weak: the driver that provides the
// real one replaces it at link).

#include "supervisor/shared/hardware_defaults.h"

#include <cstring>

#include "lib/rtos/hwinfo.h"
#include "supervisor/port_serial.h"

#define HARDWARE_DEFAULT __attribute__((weak))

HARDWARE_DEFAULT void usb_set_defaults(void) {}
HARDWARE_DEFAULT void usb_setup_with_vm(void) {}
HARDWARE_DEFAULT void usb_init(void) {}
// The console device stands for the whole USB device until it exists.
HARDWARE_DEFAULT bool usb_connected(void) { return port_serial_exists(); }

HARDWARE_DEFAULT void reset_displays(void) {}
HARDWARE_DEFAULT void common_hal_displayio_auto_primary_display(void) {}
HARDWARE_DEFAULT uint32_t maybe_refresh_epaperdisplay(void) { return 0; }
HARDWARE_DEFAULT kt_obj_t supervisor_primary_display(void) { return kt_const_none; }
HARDWARE_DEFAULT void supervisor_set_primary_display(kt_obj_t display) { (void)display; }
HARDWARE_DEFAULT bool supervisor_terminal_started(void) { return false; }
HARDWARE_DEFAULT void supervisor_terminal_write(const char *text, size_t length) {
    (void)text;
    (void)length;
}
HARDWARE_DEFAULT void supervisor_terminal_clear_status_line(void) {}
HARDWARE_DEFAULT void supervisor_reset_terminal(kt_int_t width_px, kt_int_t height_px) {
    (void)width_px;
    (void)height_px;
}

// First match wins, in the order the hardware information reports causes.
HARDWARE_DEFAULT mcu_reset_reason_t common_hal_mcu_processor_get_reset_reason(void) {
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

HARDWARE_DEFAULT void common_hal_mcu_processor_get_uid(uint8_t raw_id[32]) {
    std::memset(raw_id, 0, 32);
    hwinfo_get_device_id(raw_id, 32);
}

HARDWARE_DEFAULT void reset_all_pins(void) {}
