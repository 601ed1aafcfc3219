// The board's RGB LED: each colour's LED runs from the supply to its pin (red P0_10, green
// P0_27, blue P1_02), so it lights while the pin is driven low, and an undriven pin reads high
// through it.

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/board_sim.h"

namespace {

constexpr int led_pins[] = {10, 27, 32 + 2};

void start() {
    for (int pin : led_pins) {
        sim_pin_pull(pin, SIM_PIN_HIGH);
    }
}

} // namespace

SIM_BOARD_HOOK_DEFINE(board_leds_hook, 10, nullptr, nullptr, nullptr, nullptr, nullptr, start);
