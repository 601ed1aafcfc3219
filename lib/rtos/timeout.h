// Timeouts and timepoints of the operating system. Time is counted in OS ticks of 100 us.
#pragma once

#include <cstdint>

#define OS_TICKS_PER_SEC 10000

typedef int64_t k_ticks_t;

// ticks >= 0: relative; -1: forever; <= -2: absolute, at uptime tick (-2 - ticks).
struct k_timeout_t {
    k_ticks_t ticks;
};

#define K_NO_WAIT (k_timeout_t{0})
#define K_FOREVER (k_timeout_t{-1})
#define K_TICKS(t) (k_timeout_t{os_ticks_clamp(t)})
#define K_USEC(us) (k_timeout_t{os_ticks_clamp(((int64_t)(us) + 99) / 100)})
#define K_MSEC(ms) (k_timeout_t{os_ticks_clamp((int64_t)(ms) * 10)})
#define K_SECONDS(s) (k_timeout_t{os_ticks_clamp((int64_t)(s) * OS_TICKS_PER_SEC)})
#define K_TIMEOUT_ABS_TICKS(t) (k_timeout_t{-2 - os_ticks_clamp(t)})
#define K_TIMEOUT_EQ(a, b) ((a).ticks == (b).ticks)

// A negative relative duration means "now", never "forever".
constexpr k_ticks_t os_ticks_clamp(int64_t t) { return t < 0 ? 0 : t; }

// An absolute point in uptime; UINT64_MAX is never.
struct k_timepoint_t {
    uint64_t tick;
};

k_timepoint_t sys_timepoint_calc(k_timeout_t timeout);
k_timeout_t sys_timepoint_timeout(k_timepoint_t timepoint);
// -1, 0 or 1 as a is earlier than, equal to or later than b.
int sys_timepoint_cmp(k_timepoint_t a, k_timepoint_t b);
bool sys_timepoint_expired(k_timepoint_t timepoint);
