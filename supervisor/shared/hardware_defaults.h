// What the run cycle and the console need from the USB device and the displays. Each has a
// weak default (no USB device functions beyond the console, no display) that the driver of
// the real hardware replaces with its own definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "py/obj.h"

// USB device.
void usb_set_defaults(void);
void usb_setup_with_vm(void);
void usb_init(void);
bool usb_connected(void);

// Displays and the display terminal.
void reset_displays(void);
void common_hal_displayio_auto_primary_display(void);
// Milliseconds until an e-paper display may refresh again, 0 when none waits.
uint32_t maybe_refresh_epaperdisplay(void);
kt_obj_t supervisor_primary_display(void);
void supervisor_set_primary_display(kt_obj_t display);
bool supervisor_terminal_started(void);
void supervisor_terminal_write(const char *text, size_t length);
void supervisor_terminal_clear_status_line(void);
void supervisor_reset_terminal(kt_int_t width_px, kt_int_t height_px);
