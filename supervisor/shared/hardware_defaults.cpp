// Defaults for the hardware functions the run cycle calls (weak: the driver that provides the
// real one replaces it at link).

#include "supervisor/shared/hardware_defaults.h"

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
