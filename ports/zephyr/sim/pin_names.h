// Pin names on the simulated board's host side: the chip's names ("P0_10") and the board's
// ("LED", "D13"), for commands and the wiring file.
#pragma once

// The pin a name stands for (either kind, any case), or -1.
int sim_pin_lookup(const char *name);
// The board's first name for a pin, or null when it has none.
const char *sim_pin_board_name(int pin);
// Calls fn with each board name and its pin, in the board's order.
void sim_pin_foreach_board_name(void (*fn)(const char *name, int pin, void *arg), void *arg);
