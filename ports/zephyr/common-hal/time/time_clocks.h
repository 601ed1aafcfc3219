// The clocks and the delay of the time module, on the supervisor clock.
#pragma once

#include <cstdint>

// monotonic(): seconds since boot in single precision (its resolution coarsens with uptime).
float common_hal_time_monotonic(void);
uint64_t common_hal_time_monotonic_ms(void);
// monotonic_ns(): nanoseconds since boot, in steps of one sub-tick (about 30518 ns).
uint64_t common_hal_time_monotonic_ns(void);
void common_hal_time_delay_ms(uint32_t ms);

enum time_sleep_status_t : uint8_t {
    TIME_SLEEP_OK = 0,
    TIME_SLEEP_NEGATIVE,     // ValueError naming seconds
    TIME_SLEEP_NOT_A_NUMBER, // ValueError
};
// sleep(seconds): the delay in milliseconds, rounded to nearest in single precision; delays
// beyond the 32-bit millisecond range wait that long (about 49.7 days).
time_sleep_status_t time_sleep_milliseconds(float seconds, uint32_t *ms);
