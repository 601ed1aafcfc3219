// What the outside world does to the simulated board's inputs.
#pragma once

// The user button (BUTTON, on pin P0_23).
bool sim_board_button_pressed(void);
void sim_board_set_button(bool pressed);
