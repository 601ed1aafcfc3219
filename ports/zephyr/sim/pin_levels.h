// The levels of all pins as a short text, for what a reset carries: four pins to a hex digit.
#pragma once

#include <cstdint>

#include "lib/rtos/sim_pins.h"

#define SIM_PIN_LEVELS_TEXT (SIM_PIN_COUNT / 4 + 1)

// out holds at least SIM_PIN_LEVELS_TEXT bytes.
void sim_pin_levels_encode(const uint8_t levels[SIM_PIN_COUNT], char *out);
// The current levels of the pins.
void sim_pin_levels_now(uint8_t levels[SIM_PIN_COUNT]);
// Reads what encode wrote (a short text reads as low pins); returns the text after it.
const char *sim_pin_levels_decode(const char *text, uint8_t levels[SIM_PIN_COUNT]);
