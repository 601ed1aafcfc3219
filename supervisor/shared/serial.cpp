// The console's sinks and source.

#include "supervisor/shared/serial.h"

#include <cstring>

#include "py/print.h"
#include "py/runtime.h"
#include "supervisor/port.h"
#include "supervisor/port_serial.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/boot_output.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/hardware_defaults.h"

namespace {

// Sends console text to two independent sinks, the display terminal and the serial port, and takes
// input from the port alone. Interpreter output enters through the kt_hal_stdout functions, which
// hand it to the boot capture before serial_write_substring, while direct callers of the latter
// bypass the capture. Two flags mute the sinks separately. Reading loops over background work,
// pending exceptions and sleep until a byte arrives or the input ends.
bool early_init_done = false;
bool console_write_disabled = false;
bool display_write_disabled = false;

} // namespace

void serial_early_init(void) { early_init_done = true; }

void serial_init(void) { port_serial_init(); }

bool serial_connected(void) { return supervisor_terminal_started() || port_serial_exists(); }

uint32_t serial_bytes_available(void) { return port_serial_bytes_available(); }

char serial_read(void) {
    int c = port_serial_read();
    // A real 0xFF byte looks the same as no input, so check serial_bytes_available first, as
    // kt_hal_stdin_rx_chr does.
    return c < 0 ? (char)0xff : (char)c;
}

void serial_write_substring(const char *text, uint32_t length) {
    if (length == 0) {
        return;
    }
    if (!display_write_disabled) {
        supervisor_terminal_write(text, length);
    }
    if (!console_write_disabled) {
        port_serial_write(text, length);
    }
}

void serial_write(const char *text) { serial_write_substring(text, (uint32_t)strlen(text)); }

void serial_write_compressed(const compressed_string *message) { kt_cprintf(&kt_plat_print, message); }

// The previous setting is returned so that callers can put it back, which lets such sections nest.
bool serial_console_write_disable(bool disabled) {
    bool was = console_write_disabled;
    console_write_disabled = disabled;
    return was;
}

bool serial_display_write_disable(bool disabled) {
    bool was = display_write_disabled;
    display_write_disabled = disabled;
    return was;
}

// The end flag first: once it is set every byte is queued, so an empty queue stays empty.
bool serial_input_exhausted(void) { return port_serial_input_ended() && port_serial_bytes_available() == 0; }

void serial_power_off_at_end_of_input(void) {
    // The flush has to come first, since the power-off does not return.
    filesystem_flush();
    port_power_off();
}

void kt_hal_stdout_tx_str(const char *text) { kt_hal_stdout_tx_strn(text, strlen(text)); }

void kt_hal_stdout_tx_strn(const char *text, size_t length) {
    // The capture is handed the text even while both sinks are muted.
    boot_output_capture(text, length);
    serial_write_substring(text, (uint32_t)length);
}

void kt_hal_stdout_tx_strn_cooked(const char *text, size_t length) {
    size_t start = 0;
    for (size_t i = 0; i < length; i++) {
        // A line feed that already follows a CR is left alone: "a\nb\r\n" goes out as "a", CR LF,
        // then "b\r\n" unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            kt_hal_stdout_tx_strn(text + start, i - start);
            kt_hal_stdout_tx_strn("\r\n", 2);
            start = i + 1;
        }
    }
    kt_hal_stdout_tx_strn(text + start, length - start);
}

int kt_hal_stdin_rx_chr(void) {
    for (;;) {
        background_callback_run_all();
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
        if (serial_bytes_available() > 0) {
            // The cast keeps bytes from 0x80 up positive, so 0xE9 returns 233.
            return (uint8_t)serial_read();
        }
        if (serial_input_exhausted()) {
            serial_power_off_at_end_of_input();
        }
        // A received byte, a background callback and a scheduled interrupt all wake this.
        port_idle_until_interrupt();
    }
}

uintptr_t kt_hal_stdio_poll(uintptr_t flags) {
    return (flags & KT_STREAM_POLL_RD) && serial_bytes_available() > 0 ? KT_STREAM_POLL_RD : 0;
}
