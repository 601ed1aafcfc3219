// The simulated board's inputs, set from the control channel or the command line.

#include "ports/zephyr/sim/board_inputs.h"

#include <atomic>

namespace {
std::atomic<bool> button_pressed{false};
}

bool sim_board_button_pressed(void) { return button_pressed.load(std::memory_order_relaxed); }
void sim_board_set_button(bool pressed) { button_pressed.store(pressed, std::memory_order_relaxed); }
