// The time module's clocks.

#include "ports/zephyr/common-hal/time/time_clocks.h"

#include <cmath>

#include "supervisor/port.h"
#include "supervisor/shared/tick.h"

float common_hal_time_monotonic(void) { return (float)supervisor_ticks_ms64() / 1000.0f; }

uint64_t common_hal_time_monotonic_ms(void) { return supervisor_ticks_ms64(); }

uint64_t common_hal_time_monotonic_ns(void) {
    uint8_t subticks = 0;
    uint64_t ticks = port_get_raw_ticks(&subticks);
    // 1e9 / 1024 = 976562.5 ns per tick; 1e9 / 32768 = 30517.6 ns per sub-tick.
    return ticks * 976562 + ticks / 2 + (uint64_t)subticks * 30518;
}

void common_hal_time_delay_ms(uint32_t ms) { kt_hal_delay_ms(ms); }

time_sleep_status_t time_sleep_milliseconds(float seconds, uint32_t *ms) {
    float rounded = seconds * 1000.0f + 0.5f; // single precision, as on the board
    if (std::isnan(rounded)) {
        return TIME_SLEEP_NOT_A_NUMBER;
    }
    if (rounded <= -1.0f) {
        return TIME_SLEEP_NEGATIVE;
    }
    if (rounded < 1.0f) {
        *ms = 0;
    } else if (rounded >= 4294967296.0f) {
        *ms = UINT32_MAX;
    } else {
        *ms = (uint32_t)rounded;
    }
    return TIME_SLEEP_OK;
}
