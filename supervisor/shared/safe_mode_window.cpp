// The boot-time safe-mode check: a reason carried in the saved word, or the window in which
// the status LED flashes yellow and the user can ask for safe mode.

#include <cmath>

#include "shared-bindings/microcontroller/Processor.h"
#include "supervisor/port.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/safe_mode.h"
#include "supervisor/shared/settings.h"
#include "supervisor/shared/status_leds.h"
#include "supervisor/shared/tick.h"

namespace {

constexpr uint32_t default_window_ms = 1000;
constexpr uint32_t flash_period_ms = 250;
constexpr uint32_t flash_on_ms = 125;

uint32_t window_ms(void) {
    kt_float_t seconds = 1.0f;
    settings_get_float("LODESTONE_SAFE_MODE_DELAY", &seconds);
    if (std::isnan(seconds) || seconds < 0.0f || seconds > 4294967296.0f) {
        return default_window_ms;
    }
    float ms = seconds * 1000.0f;
    return ms >= 4294967295.0f ? UINT32_MAX : (uint32_t)ms;
}

void idle_ms(uint64_t ms) {
    // Raw ticks are 1/1024 s; rounding up wakes at or after the time, never before.
    port_interrupt_after_ticks((uint32_t)((ms * 1024 + 999) / 1000));
    port_idle_until_interrupt();
}

} // namespace

safe_mode_t wait_for_safe_mode_reset(void) {
    uint32_t saved = port_get_saved_word();
    safe_mode_t carried = safe_mode_from_saved_word(saved);
    if (carried != SAFE_MODE_NONE) {
        // Once only: the next reset boots normally.
        port_set_saved_word(saved & SAFE_MODE_SAVED_WORD_MASK);
        set_safe_mode(carried);
        return carried;
    }
    set_safe_mode(SAFE_MODE_NONE);
    mcu_reset_reason_t cause = common_hal_mcu_processor_get_reset_reason();
    if (cause == RESET_REASON_BROWNOUT || cause == RESET_REASON_WATCHDOG || cause == RESET_REASON_RESCUE_DEBUG) {
        return SAFE_MODE_NONE;
    }
    // A reset during the window lands in safe mode.
    safe_mode_on_next_reset(SAFE_MODE_USER);
    status_led_init();
    uint64_t window = window_ms();
    uint64_t start = supervisor_ticks_ms64();
    bool pressed = false;
    for (uint64_t now = start; now - start < window; now = supervisor_ticks_ms64()) {
        if (pressed) {
            new_status_color(STATUS_COLOR_SAFE_MODE);
            idle_ms(window - (now - start));
            continue;
        }
        uint64_t phase = (now - start) % flash_period_ms;
        new_status_color(phase < flash_on_ms ? STATUS_COLOR_SAFE_MODE : STATUS_COLOR_OFF);
        pressed = port_boot_button_pressed();
        if (pressed) {
            // Held: steady yellow for a further second.
            start = supervisor_ticks_ms64();
            window = default_window_ms;
        }
    }
    new_status_color(STATUS_COLOR_OFF);
    status_led_deinit();
    if (pressed) {
        return SAFE_MODE_USER;
    }
    port_set_saved_word(saved);
    return SAFE_MODE_NONE;
}
