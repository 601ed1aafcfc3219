// The status LED: colours scaled by the brightness; any colour but black lights the LED.

#include "supervisor/shared/status_leds.h"

#include "supervisor/port_status_led.h"

namespace {

// No colour has this value, so setting it forces the next colour to reach the pin.
constexpr uint32_t no_colour = 0x1000000u;

uint32_t current_colour = STATUS_COLOR_OFF;
uint8_t brightness = 255;
bool init_in_progress = false;

uint32_t scale(uint32_t rgb) {
    uint32_t r = ((rgb >> 16) & 0xff) * brightness / 255;
    uint32_t g = ((rgb >> 8) & 0xff) * brightness / 255;
    uint32_t b = (rgb & 0xff) * brightness / 255;
    return (r << 16) | (g << 8) | b;
}

} // namespace

void status_led_init(void) {
    if (init_in_progress) {
        return;
    }
    init_in_progress = true;
    // Claiming keeps the pin's level, so the LED neither flashes nor blinks dark before the
    // colour below reaches it.
    port_status_led_claim();
    uint32_t colour = current_colour;
    current_colour = no_colour;
    new_status_color(colour);
    init_in_progress = false;
}

void status_led_deinit(void) { port_status_led_release(); }

void new_status_color(uint32_t rgb) {
    if (rgb == current_colour) {
        return;
    }
    current_colour = rgb;
    port_status_led_show(scale(rgb) != 0, rgb);
}

void set_status_brightness(uint8_t level) { brightness = level; }
uint8_t get_status_brightness(void) { return brightness; }

void init_rxtx_leds(void) {}
void toggle_rx_led(void) {}
void toggle_tx_led(void) {}
