// The status bar, written as a terminal window-title sequence.

#include "supervisor/shared/status_bar.h"

#include "py/print.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/serial.h"

namespace {

// Shared by the direct writes and the queued callback. While set, an update writes nothing: it
// marks the bar dirty, and the callback leaves it that way until resume queues the callback again.
bool suspended = false;
bool forced_dirty = false;
bool console_enabled = true;
bool display_enabled = true;
bool ever_written = false;
background_callback_t status_bar_callback;

// Writes only if a forced request is still outstanding. Several requests before the callback runs
// therefore cost one write, and a direct update in between leaves it nothing to do.
void status_bar_background(void *data) {
    (void)data;
    if (!suspended && forced_dirty) {
        supervisor_status_bar_update();
    }
}

void queue_update(void) { background_callback_add(&status_bar_callback, status_bar_background, nullptr); }

} // namespace

// The sink switches and ever_written keep their values, so a sink turned off stays off.
void supervisor_status_bar_init(void) {
    suspended = false;
    forced_dirty = false;
}

void supervisor_status_bar_update(void) {
    if (suspended) {
        supervisor_status_bar_request_update(true);
        return;
    }
    // Cleared before the writing starts, so a forced request arriving during the output stays set
    // and gets its own pass.
    forced_dirty = false;
    ever_written = true;
    bool to_console = console_enabled && serial_connected();
    // Both sinks are narrowed only for this sequence; the returned states are put back afterwards
    // so that ordinary output goes where it went before.
    bool console_was = serial_console_write_disable(!to_console);
    bool display_was = serial_display_write_disable(!display_enabled);
    // The snake: U+1F40D.
    kt_print_str(&kt_plat_print, "\x1b]0;\xf0\x9f\x90\x8d");
    supervisor_execution_status();
    kt_print_str(&kt_plat_print, " | " LODESTONE_VERSION_TEXT "\x1b\\");
    serial_console_write_disable(console_was);
    serial_display_write_disable(display_was);
}

// Without force_dirty this only queues the callback, which writes nothing unless an earlier
// request marked the bar dirty.
void supervisor_status_bar_request_update(bool force_dirty) {
    if (force_dirty) {
        forced_dirty = true;
    }
    queue_update();
}

void supervisor_status_bar_suspend(void) { suspended = true; }

void supervisor_status_bar_resume(void) {
    suspended = false;
    queue_update();
}

void supervisor_status_bar_clear(void) {
    if (!suspended) {
        kt_print_str(&kt_plat_print, "\x1b]0;\x1b\\");
    }
}

bool supervisor_status_bar_get_console(void) { return console_enabled; }

void supervisor_status_bar_set_console(bool enabled) {
    if (enabled == console_enabled) {
        return;
    }
    // Before the first write there is no title to empty. The update below then writes with the new
    // setting, or is deferred if the bar is suspended.
    if (ever_written) {
        // Only the console gets the empty title.
        bool display_was = serial_display_write_disable(true);
        supervisor_status_bar_clear();
        serial_display_write_disable(display_was);
    }
    console_enabled = enabled;
    supervisor_status_bar_update();
}

bool supervisor_status_bar_get_display(void) { return display_enabled; }

void supervisor_status_bar_set_display(bool enabled) {
    if (enabled == display_enabled) {
        return;
    }
    if (ever_written) {
        supervisor_terminal_clear_status_line();
    }
    display_enabled = enabled;
    supervisor_status_bar_update();
}
