// The board's console device as the shared console code sees it: on this board the USB serial
// console, on the host the simulated board's terminal, pseudo-terminal or pipes.
#pragma once

#include <cstddef>
#include <cstdint>

// The console exists from this call on (the workflow start after the start-up file).
void port_serial_init(void);
bool port_serial_exists(void);

// Received bytes waiting in the receive queue, and the next of them (-1: none).
uint32_t port_serial_bytes_available(void);
int port_serial_read(void);

// Sends every byte; returns once the device has taken them.
void port_serial_write(const char *text, size_t length);

// The byte that raises KeyboardInterrupt when it arrives (-1: none). The receive path compares
// every byte with it, drops what is queued and schedules the interrupt.
void port_serial_set_interrupt_char(int c);
// The armed character (-1: none), for the other receive paths that watch for it (the UARTs).
int port_serial_interrupt_char(void);

// Nothing will ever arrive again (the host's input was a pipe or file that has ended) and
// everything received has been queued.
bool port_serial_input_ended(void);

// Switches the board off once its input has ended; the caller has written back what must
// survive.
[[noreturn]] void port_power_off(void);
