// Time since boot.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"

k_ticks_t k_uptime_ticks(void);
int64_t k_uptime_get(void);     // milliseconds
uint32_t k_uptime_get_32(void); // milliseconds, low 32 bits
