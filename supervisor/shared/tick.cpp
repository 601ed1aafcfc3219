// The supervisor tick, the millisecond clocks and the interruptible delay.

#include "supervisor/shared/tick.h"

#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick_work.h"

namespace {
// Changed with interrupts masked.
uint32_t tick_enable_count = 0;
// One static record serves every tick, so the interrupt path needs no allocation.
background_callback_t tick_callback;
// A raw tick is 1/1024 s, so 32 sub-ticks in each give the 32768 per second that the delay counts
// in.
constexpr uint32_t subticks_per_tick = 32;
} // namespace

void supervisor_enable_tick(void) {
    common_hal_mcu_disable_interrupts();
    // Only the step from 0 to 1 starts the timer; nested requests just raise the count.
    if (tick_enable_count == 0) {
        port_enable_tick();
    }
    tick_enable_count++;
    common_hal_mcu_enable_interrupts();
}

void supervisor_disable_tick(void) {
    common_hal_mcu_disable_interrupts();
    // A surplus disable stops at 0. Without this guard the unsigned count would wrap, and the next
    // enable would not see 0 and start the timer.
    if (tick_enable_count > 0) {
        tick_enable_count--;
    }
    if (tick_enable_count == 0) {
        port_disable_tick();
    }
    common_hal_mcu_enable_interrupts();
}

void supervisor_tick(void) {
    supervisor_tick_work_in_interrupt();
    // Queued at most once: several expiries before the main thread gets to it run it once.
    background_callback_add(&tick_callback, supervisor_background_tick, nullptr);
}

void supervisor_background_tick(void *data) {
    (void)data;
    port_start_background_tick();
    supervisor_tick_work_in_background();
    port_background_tick();
    port_finish_background_tick();
}

// Multiplying before dividing keeps the fraction until the end: 3 ticks give 3000 / 1024 = 2 ms.
uint64_t supervisor_ticks_ms64(void) { return port_get_raw_ticks(nullptr) * 1000 / 1024; }

// Keeps the low 32 bits, which wrap after about 49.7 days, so compare times by unsigned
// subtraction.
uint32_t supervisor_ticks_ms32(void) { return (uint32_t)supervisor_ticks_ms64(); }

uint64_t supervisor_subtick_time(void) {
    uint8_t subticks = 0;
    uint64_t ticks = port_get_raw_ticks(&subticks);
    return ticks * subticks_per_tick + subticks;
}

void kt_hal_delay_ms(uint32_t ms) {
    // Rounds down: 7 ms gives 229 sub-ticks. The 64-bit cast comes first because a 32-bit product
    // would overflow from 131072 ms up.
    const int64_t duration = (int64_t)((uint64_t)ms * 32768 / 1000);
    const int64_t end = (int64_t)supervisor_subtick_time() + duration;
    int64_t remaining = duration;
    while (remaining > 0 && !kt_hal_is_interrupted()) {
        background_callback_run_all();
        // A callback may have made the interrupt pending, so it is checked again before going to
        // sleep.
        if (kt_hal_is_interrupted()) {
            break;
        }
        // Measured afresh because the callbacks took time. With 40 sub-ticks left the sleep is one
        // tick, leaving 8; an early wake simply goes round the loop again.
        remaining = end - (int64_t)supervisor_subtick_time();
        if (remaining >= (int64_t)subticks_per_tick) {
            port_interrupt_after_ticks((uint32_t)(remaining / subticks_per_tick));
            port_idle_until_interrupt();
        }
        // The last fraction of a tick is spent polling the callbacks.
        remaining = end - (int64_t)supervisor_subtick_time();
    }
}
