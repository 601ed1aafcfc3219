// The console: where output goes (the display terminal and the USB serial console), where
// input comes from, and the interpreter's console entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "py/compressed.h"

void serial_early_init(void);
// The USB console exists from here on (after the start-up file).
void serial_init(void);

bool serial_connected(void);
uint32_t serial_bytes_available(void);
// The next input byte, 0xFF when none is waiting.
char serial_read(void);

// Output that the start-up capture does not see.
void serial_write_substring(const char *text, uint32_t length);
void serial_write(const char *text);
// A message, through the interpreter's output (captured and cooked).
void serial_write_compressed(const compressed_string *message);

// Suppress one sink for a while; each returns the previous setting.
bool serial_console_write_disable(bool disabled);
bool serial_display_write_disable(bool disabled);

// Console input has ended for good (the host's pipe is at its end) and nothing is waiting;
// the board then switches off as soon as it would wait for input.
bool serial_input_exhausted(void);
[[noreturn]] void serial_power_off_at_end_of_input(void);

// The interpreter's console entries.
void kt_hal_stdout_tx_str(const char *text);
void kt_hal_stdout_tx_strn(const char *text, size_t length);
void kt_hal_stdout_tx_strn_cooked(const char *text, size_t length);
// Waits for a byte, running background work; raises a pending exception (Ctrl-C).
int kt_hal_stdin_rx_chr(void);
#ifndef KT_STREAM_POLL_RD
#define KT_STREAM_POLL_RD (0x0001)
#endif
uintptr_t kt_hal_stdio_poll(uintptr_t flags);
