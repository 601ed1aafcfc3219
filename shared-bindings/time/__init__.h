// The time module: clocks since boot, the interruptible sleep and conversions between seconds
// since 1970 and broken-down times (UTC: the board has no real-time clock or time zone).
#pragma once

#include <cstdint>

// From the port (the host runner supplies its own).
uint64_t common_hal_time_monotonic_ms(void);
// Nanoseconds since boot; on the board in steps of one sub-tick (about 30518 ns).
uint64_t common_hal_time_monotonic_ns(void);
// Waits ms milliseconds with background work running; returns early when a keyboard
// interrupt is pending.
void common_hal_time_delay_ms(uint32_t ms);

enum time_sleep_status_t : uint8_t {
    TIME_SLEEP_OK = 0,
    TIME_SLEEP_NEGATIVE,
    TIME_SLEEP_NOT_A_NUMBER,
};
// sleep(seconds): the delay in milliseconds, rounded to nearest in single precision, as the
// board computes it; delays beyond the 32-bit millisecond range wait that long (about 49.7
// days).
time_sleep_status_t time_sleep_milliseconds(float seconds, uint32_t *ms);
