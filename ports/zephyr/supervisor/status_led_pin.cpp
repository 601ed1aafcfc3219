// The status LED's pin on the simulated board: its edges are logged as led events.

#include "supervisor/port_status_led.h"

#include "ports/zephyr/sim/event_log.h"

namespace {

bool claimed = false;
bool pin_low = false; // the LED is lit
uint32_t shown_rgb = 0;

// Out of line: the event buffer stays off the board's stack unless an event is logged.
__attribute__((noinline)) void log_led(void) {
    sim_event_t event;
    sim_event_begin(&event, "led");
    sim_event_add_bool(&event, "on", pin_low);
    sim_event_add_word(&event, "rgb", shown_rgb);
    sim_event_emit(&event);
}

} // namespace

// The pin keeps the level it has: the colour shown next drives it.
void port_status_led_claim(void) { claimed = true; }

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

// A released output keeps driving its last level, so the prompt's colour stays lit.
void port_status_led_release(void) { claimed = false; }
