// Pin levels as text.

#include "ports/zephyr/sim/pin_levels.h"

#include <cstdlib>

void sim_pin_levels_encode(const uint8_t levels[SIM_PIN_COUNT], char *out) {
    static const char digits[] = "0123456789abcdef";
    for (int pin = 0; pin < SIM_PIN_COUNT; pin += 4) {
        // The lowest pin of the four goes into bit 0: with pins 0 and 2 high the digit is 1 + 4 =
        // '5'. Levels must be 0 or 1, as a larger value would spill into its neighbours' bits.
        int nibble = (levels[pin] | levels[pin + 1] << 1 | levels[pin + 2] << 2 | levels[pin + 3] << 3) & 15;
        out[pin / 4] = digits[nibble];
    }
    out[SIM_PIN_COUNT / 4] = 0;
}

void sim_pin_levels_now(uint8_t levels[SIM_PIN_COUNT]) {
    for (int pin = 0; pin < SIM_PIN_COUNT; pin++) {
        levels[pin] = (uint8_t)sim_pin_level(pin);
    }
}

const char *sim_pin_levels_decode(const char *text, uint8_t levels[SIM_PIN_COUNT]) {
    for (int pin = 0; pin < SIM_PIN_COUNT; pin += 4) {
        // At the end of the text the pointer stays on the terminator and '0' is used instead, so
        // the remaining pins read low.
        char digit[2] = {*text ? *text++ : '0', 0};
        int nibble = (int)strtol(digit, nullptr, 16);
        for (int k = 0; k < 4; k++) {
            levels[pin + k] = (uint8_t)((nibble >> k) & 1);
        }
    }
    return text;
}
