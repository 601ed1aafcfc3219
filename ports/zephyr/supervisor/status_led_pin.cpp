// The status LED's pin on the simulated board: its edges are logged as led events.

#include "supervisor/port_status_led.h"

#include "ports/zephyr/sim/event_log.h"

namespace {

bool claimed = false;
bool pin_low = false; // the LED is lit
uint32_t shown_rgb = 0;

void log_led(void) {
    sim_event_t event;
    sim_event_begin(&event, "led");
    sim_event_add_bool(&event, "on", pin_low);
    sim_event_add_word(&event, "rgb", shown_rgb);
    sim_event_emit(&event);
}

} // namespace

void port_status_led_claim(void) {
    if (!claimed) {
        claimed = true;
        if (pin_low) {
            pin_low = false;
            shown_rgb = 0;
            log_led();
        }
    }
}

void port_status_led_show(bool lit, uint32_t rgb) {
    if (!claimed) {
        return;
    }
    uint32_t logged = lit ? rgb : 0;
    if (lit != pin_low || logged != shown_rgb) {
        pin_low = lit;
        shown_rgb = logged;
        log_led();
    }
}

// The released pin floats; the pull-up keeps the LED dark.
void port_status_led_release(void) {
    if (claimed) {
        if (pin_low) {
            pin_low = false;
            shown_rgb = 0;
            log_led();
        }
        claimed = false;
    }
}
