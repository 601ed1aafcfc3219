// The time module's clocks and delay on the supervisor clock.

#include "shared-bindings/time/__init__.h"
#include "supervisor/port.h"
#include "supervisor/shared/tick.h"

uint64_t common_hal_time_monotonic_ms(void) { return supervisor_ticks_ms64(); }

uint64_t common_hal_time_monotonic_ns(void) {
    uint8_t subticks = 0;
    uint64_t ticks = port_get_raw_ticks(&subticks);
    // 1e9 / 1024 = 976562.5 ns per tick; 1e9 / 32768 = 30517.6 ns per sub-tick.
    return ticks * 976562 + ticks / 2 + (uint64_t)subticks * 30518;
}

void common_hal_time_delay_ms(uint32_t ms) { kt_hal_delay_ms(ms); }
