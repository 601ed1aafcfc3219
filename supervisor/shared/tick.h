// The supervisor tick (a 1 ms timer that runs only while something asks for it), the
// millisecond clocks and the interruptible delay.
#pragma once

#include <cstdint>

// Counted requests for the tick; each enable is matched by one disable.
void supervisor_enable_tick(void);
void supervisor_disable_tick(void);
// The tick's expiry work (interrupt context), and its main-thread work.
void supervisor_tick(void);
void supervisor_background_tick(void *data);

// Milliseconds since boot, from the supervisor clock.
uint64_t supervisor_ticks_ms64(void);
uint32_t supervisor_ticks_ms32(void);
// The supervisor clock in sub-ticks (1/32768 s).
uint64_t supervisor_subtick_time(void);

// Waits ms milliseconds running background work meanwhile; returns early once a keyboard
// interrupt is pending (it does not raise it).
void kt_hal_delay_ms(uint32_t ms);

// An exception is pending in the interpreter (from the console layer).
bool kt_hal_is_interrupted(void);
