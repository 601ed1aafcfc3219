// The wait loop never spins: between LED changes it sleeps until the next change, and a key
// press, a reload or background work wakes it early.

#include "supervisor/shared/wait_loop.h"

#include "shared/runtime/interrupt_char.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/next_code.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/status_leds.h"
#include "supervisor/shared/tick.h"

namespace {

constexpr uint32_t blink_pitch_ms = 400;
constexpr uint32_t blink_on_ms = 100;
constexpr uint32_t dark_ms = 5000;

struct led_state_t {
    bool on;
    uint32_t colour;
};

void led_on(led_state_t *led) {
    if (!led->on) {
        status_led_init();
        new_status_color(led->colour);
        led->on = true;
    }
}

void led_off(led_state_t *led) {
    if (led->on) {
        new_status_color(STATUS_COLOR_OFF);
        status_led_deinit();
        led->on = false;
    }
}

void sleep_ms(uint32_t ms, uint32_t refresh_wait) {
    if (refresh_wait != 0 && ms >= refresh_wait) {
        ms = refresh_wait;
    }
    // A pending reload ends the wait when its quiet time is over, not at the next LED change.
    uint32_t reload_in = autoreload_ms_until_ready();
    if (reload_in != 0 && reload_in < ms) {
        ms = reload_in;
    }
    if (ms == 0) {
        return;
    }
    // Raw ticks are 1/1024 s; rounding up wakes at or after the time, never before.
    port_interrupt_after_ticks((uint32_t)(((uint64_t)ms * 1024 + 999) / 1000));
    port_idle_until_interrupt();
}

void print_invitation(safe_mode_t safe_mode) {
    serial_write("\x1b[2K\x1b[0G");
    if (autoreload_is_enabled()) {
        serial_write_compressed(
            KT_ERROR_TEXT("Auto-reload is on: save files over USB to run them, or enter the REPL to turn it off.\n"));
    } else {
        serial_write_compressed(KT_ERROR_TEXT("Auto-reload is off.\n"));
    }
    if (safe_mode != SAFE_MODE_NONE) {
        serial_write_compressed(KT_ERROR_TEXT("Safe mode: the program files are not run.\n"));
    }
    print_safe_mode_message(safe_mode);
    serial_write("\r\n");
    serial_write_compressed(KT_ERROR_TEXT("Press any key to enter the REPL. Ctrl-D reloads.\n"));
    if (safe_mode != SAFE_MODE_NONE) {
        reset_port();
    }
}

} // namespace

bool wait_after_run(safe_mode_t safe_mode, wait_pattern_t pattern, uint8_t *situation) {
    bool run_again = false;
    bool printed = false;
    led_state_t led = {false, pattern.colour};
    uint32_t refresh_wait = 1;
    uint32_t period = blink_pitch_ms * pattern.blinks;
    uint32_t start = supervisor_ticks_ms32();
    for (;;) {
        background_callback_run_all();
        if (autoreload_ready()) {
            *situation |= SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD;
            autoreload_reset();
            run_again = true;
            break;
        }
        if (serial_connected() && serial_bytes_available() > 0 && !autoreload_pending()) {
            if (serial_read() == CHAR_CTRL_D) {
                supervisor_set_run_reason(RUN_REASON_REPL_RELOAD);
                run_again = true;
            }
            break;
        }
        if (!printed && serial_connected() && !autoreload_pending()) {
            print_invitation(safe_mode);
            printed = true;
        }
        printed = printed && serial_connected();
        // Input from a pipe has ended: nobody can press a key, so the board switches off.
        if (printed && !autoreload_pending() && serial_input_exhausted()) {
            led_off(&led);
            serial_power_off_at_end_of_input();
        }
        if (refresh_wait != 0 && !autoreload_pending()) {
            refresh_wait = maybe_refresh_epaperdisplay();
        }
        uint32_t now = supervisor_ticks_ms32();
        uint32_t elapsed = now - start;
        if (elapsed < period) {
            uint32_t phase = elapsed % blink_pitch_ms;
            if (phase < blink_on_ms) {
                led_on(&led);
                sleep_ms(blink_on_ms - phase, refresh_wait);
            } else {
                led_off(&led);
                sleep_ms(blink_pitch_ms - phase, refresh_wait);
            }
        } else if (elapsed >= period + dark_ms) {
            start = now; // at the very end too: a zero-length sleep would spin
        } else {
            led_off(&led);
            sleep_ms(start + period + dark_ms - now, refresh_wait);
        }
    }
    led_off(&led);
    return run_again;
}
