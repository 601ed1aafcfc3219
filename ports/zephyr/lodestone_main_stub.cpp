// A stand-in for the supervisor's entry until the run cycle exists. It starts the port, runs no
// program, and then waits the way the run cycle waits after a program has ended: one green
// flash, five seconds dark, again and again, idling between the changes. It logs what it does
// to the event log, and counts its boots in the saved word to show what survives a reset.

#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick.h"

namespace {

constexpr uint32_t green = 0x003000;
constexpr uint32_t flash_pitch_ms = 400;
constexpr uint32_t flash_length_ms = 100;
constexpr uint32_t dark_ms = 5000;
bool led_on = false;

void set_led(uint32_t rgb) {
    led_on = rgb != 0;
    sim_event_t event;
    sim_event_begin(&event, "led");
    sim_event_add_bool(&event, "on", led_on);
    sim_event_add_word(&event, "rgb", rgb);
    sim_event_emit(&event);
}

void log_event(const char *name, const char *key, const char *text, int64_t number) {
    sim_event_t event;
    sim_event_begin(&event, name);
    if (text != nullptr) {
        sim_event_add_str(&event, key, text);
    } else {
        sim_event_add_int(&event, key, number);
    }
    sim_event_emit(&event);
}

void sleep_ms(uint32_t ms) {
    // The run cycle hands milliseconds to the tick-based request; the loop looks again anyway.
    port_interrupt_after_ticks(ms);
    port_idle_until_interrupt();
}

[[noreturn]] void wait_forever(uint32_t flashes) {
    const uint32_t period = flash_pitch_ms * flashes;
    uint32_t start = supervisor_ticks_ms32();
    for (;;) {
        background_callback_run_all();
        uint32_t now = supervisor_ticks_ms32();
        uint32_t elapsed = now - start;
        if (elapsed < period) {
            uint32_t phase = elapsed % flash_pitch_ms;
            if (phase < flash_length_ms) {
                if (!led_on) {
                    set_led(green);
                }
                sleep_ms(flash_length_ms - phase);
            } else {
                if (led_on) {
                    set_led(0);
                }
                sleep_ms(flash_pitch_ms - phase);
            }
        } else if (elapsed > period + dark_ms) {
            start = now;
        } else {
            if (led_on) {
                set_led(0);
            }
            uint32_t next = start + period + dark_ms - now;
            if (next != 0) {
                sleep_ms(next);
            }
        }
    }
}

} // namespace

int lodestone_main(void) {
    port_init();
    port_heap_init();
    uint32_t word = port_get_saved_word();
    // Store first, so that a reader who has seen the event also sees the new word.
    port_set_saved_word(word + 1);
    sim_event_t event;
    sim_event_begin(&event, "saved_word");
    sim_event_add_word(&event, "value", word);
    sim_event_emit(&event);
    log_event("run", "file", "code.py", 0);
    log_event("result", "code", nullptr, 0);
    wait_forever(1);
}
