// The port hooks of the board: start-up, the supervisor clock and tick timer, sleeping and
// waking the main thread, the saved word, reboot and the main thread's stack.

#include "supervisor/port.h"

#include <cstdint>

#include "lib/rtos/kernel.h"
#include "lib/rtos/reboot.h"
#include "shared-bindings/digitalio/DigitalInOut.h"
#include "supervisor/shared/tick.h"

namespace {

k_timer tick_timer;
// Bit 0: the main thread is needed.
k_event main_needed;
// The earliest wake-up requested for the next idle (main thread only).
k_timepoint_t next_timepoint = {UINT64_MAX};
k_timeout_t next_timeout = K_FOREVER;

constexpr uint32_t subticks_per_second = 32768;
constexpr uint32_t raw_ticks_per_second = 1024;
// The saved word is the first word of the RAM that start-up leaves alone.
constexpr int saved_word_index = 0;

void tick_timer_expired(k_timer *timer) {
    (void)timer;
    supervisor_tick();
}

} // namespace

safe_mode_t port_init(void) {
    k_thread_priority_set(k_current_get(), K_LOWEST_APPLICATION_THREAD_PRIO);
    k_timer_init(&tick_timer, tick_timer_expired, nullptr);
    return SAFE_MODE_NONE;
}

void port_enable_tick(void) { k_timer_start(&tick_timer, K_TICKS(10), K_TICKS(10)); }
void port_disable_tick(void) { k_timer_stop(&tick_timer); }

uint64_t port_get_raw_ticks(uint8_t *subticks) {
    uint64_t uptime = (uint64_t)k_uptime_ticks();
    uint64_t in_subticks = uptime * subticks_per_second / OS_TICKS_PER_SEC;
    if (subticks != nullptr) {
        *subticks = (uint8_t)(in_subticks % 32);
    }
    return in_subticks / 32;
}

void port_interrupt_after_ticks(uint32_t ticks) {
    uint64_t os_ticks = (uint64_t)ticks * OS_TICKS_PER_SEC / raw_ticks_per_second;
    k_timeout_t timeout = K_TIMEOUT_ABS_TICKS(k_uptime_ticks() + (k_ticks_t)os_ticks);
    k_timepoint_t timepoint = sys_timepoint_calc(timeout);
    if (sys_timepoint_cmp(timepoint, next_timepoint) < 0) {
        next_timepoint = timepoint;
        next_timeout = timeout;
    }
}

void port_idle_until_interrupt(void) {
    // The bits are not cleared before the wait: a wake request that came after the caller
    // last looked at its conditions must end the wait. They are cleared after it, before
    // the caller looks again, so no request is lost either way.
    k_event_wait(&main_needed, UINT32_MAX, false, next_timeout);
    k_event_clear(&main_needed, UINT32_MAX);
    next_timeout = K_FOREVER;
    next_timepoint = {UINT64_MAX};
}

void port_wake_main_task(void) { k_event_set(&main_needed, 1); }

void *port_stack_get_limit(void) { return (void *)k_current_get()->stack_info.start; }

void *port_stack_get_top(void) {
    const k_thread_stack_info &stack = k_current_get()->stack_info;
    return (void *)(stack.start + stack.size - stack.delta);
}

uint32_t port_get_saved_word(void) { return sim_noinit_ram()[saved_word_index]; }
void port_set_saved_word(uint32_t word) { sim_noinit_ram()[saved_word_index] = word; }

void reset_cpu(void) { sys_reboot(SYS_REBOOT_WARM); }

// The button pulls its pin low; the pull-up gets a millisecond before the sample.
bool port_boot_button_pressed(void) {
    digitalio_digitalinout_obj_t button;
    common_hal_digitalio_digitalinout_construct(&button, MCU_PIN(0, 23));
    common_hal_digitalio_digitalinout_switch_to_input(&button, PULL_UP);
    kt_hal_delay_ms(1);
    bool pressed = !common_hal_digitalio_digitalinout_get_value(&button);
    common_hal_digitalio_digitalinout_deinit(&button);
    return pressed;
}

// The board's I2S outputs are stopped here once they exist (SAI1, then SAI0).
void reset_port(void) {}

// Hooks that have nothing to do on this board.
void reset_port_early(void) {}
void reset_board(void) {}
void board_init(void) {}
void port_boot_info(void) {}
void stack_init(void) {}
void port_gc_collect(void) {}
void port_gc_deinit(void) {}
void port_background_task(void) {}
void port_start_background_tick(void) {}
void port_background_tick(void) {}
void port_finish_background_tick(void) {}
