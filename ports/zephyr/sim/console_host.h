// The simulated board's console on the host: the user's terminal (in raw mode, so Ctrl-C,
// Ctrl-D and the arrow keys reach the board as bytes), a pseudo-terminal for terminal
// programs, or pipes for scripts. It is opened once per run of the host program and carried
// over resets, as a USB host keeps its terminal open while the board restarts.
#pragma once

#include <cstddef>
#include <cstdint>

// The escape byte of the user's terminal (Ctrl-]); the next key is a command to the host.
#define SIM_CONSOLE_ESCAPE (0x1d)

// Opens the host side (or takes over what a reset carried) and starts reading input, before
// the board starts: the escape keys work from power-up, and a pseudo-terminal's link is there
// before the board's console (which takes input only once it exists).
void sim_console_start(void);
// Output from the board; dropped while nobody holds the pseudo-terminal open.
void sim_console_write(const char *text, size_t length);
// The input was a pipe or file and it has ended; every byte read was handed to the board.
bool sim_console_input_ended(void);

// The board's side of the receive path (ports/zephyr/supervisor/serial.cpp), called by the
// reader thread: hands bytes to the receive interrupt and returns how many it took (fewer
// when the receive queue is full, none before the board's console exists).
size_t sim_console_board_receive(const uint8_t *bytes, size_t length);
// The byte that interrupts the running program, -1 for none.
int sim_console_board_interrupt_char(void);
