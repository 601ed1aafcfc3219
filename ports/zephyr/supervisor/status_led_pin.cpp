// The status LED's pin, P0_10 (the red LED, lit while the pin is driven low). Colours are
// logged as led events for the simulated board; the pin's own changes are pin events.

#include "supervisor/port_status_led.h"

#include "lib/rtos/gpio.h"
#include "ports/zephyr/common-hal/microcontroller/Pin.h"
#include "ports/zephyr/sim/event_log.h"

namespace {

const mcu_pin_obj_t *const led_pin = MCU_PIN(0, 10);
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

// The pin keeps the level it has: an output stays as it is, and a pin that is not one takes
// the dark level in its latch before it becomes an output. The colour shown next drives it.
void port_status_led_claim(void) {
    claimed = true;
    gpio_flags_t flags = 0;
    if (gpio_pin_get_config(led_pin->port, led_pin->number, &flags) == 0 && (flags & GPIO_OUTPUT) &&
        !(flags & GPIO_SINGLE_ENDED)) {
        return;
    }
    gpio_pin_set_raw(led_pin->port, led_pin->number, 1);
    gpio_pin_configure(led_pin->port, led_pin->number, GPIO_OUTPUT);
    if (pin_low) {
        pin_low = false;
        shown_rgb = 0;
        log_led();
    }
}

void port_status_led_show(bool lit, uint32_t rgb) {
    if (!claimed) {
        return;
    }
    gpio_pin_set_raw(led_pin->port, led_pin->number, lit ? 0 : 1);
    uint32_t logged = lit ? rgb : 0;
    if (lit != pin_low || logged != shown_rgb) {
        pin_low = lit;
        shown_rgb = logged;
        log_led();
    }
}

// A released output keeps driving its last level, so the prompt's colour stays lit.
void port_status_led_release(void) { claimed = false; }
