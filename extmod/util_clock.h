// The clock and the wait of the modules that wait (select, _asyncio): the supervisor's
// millisecond clock and interruptible delay on the board; a program without the supervisor
// (the ketch runner, unit tests) measures host time instead.
#pragma once

#include <cstdint>

uint32_t kt_util_ticks_ms(void);
// Waits up to ms milliseconds, running background work meanwhile; returns early once an
// exception (Ctrl-C) is pending, without raising it.
void kt_util_wait_ms(uint32_t ms);
