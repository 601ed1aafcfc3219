// The bare-metal board's own services: console UART, the tick, stack measurement, exit.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t M33_STACK_PAINT = 0xDEADBEEF;

void m33_uart_init();
void m33_uart_write(const char *data, size_t len);
// A received byte, or -1 when none is waiting.
int m33_uart_read();

void m33_tick_init();
uint64_t m33_ticks_ms();
uint64_t m33_ticks_us();

char *m33_stack_limit();
char *m33_stack_top();
// The most bytes of the main stack ever used (the painted words still intact mark the rest).
size_t m33_stack_high_water();

[[noreturn]] void m33_fault(const char *what);
// Ends the emulated run with status (semihosting); a board without a debugger resets.
[[noreturn]] void m33_exit(int status);

// Set once a program has read to the end of its (empty) standard input.
extern bool m33_stdin_ended;
