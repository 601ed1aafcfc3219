// Auto-reload: a write over USB stops the running program, and the program starts again once
// no write has come for 750 ms. The state is plain words shared with the USB stack's thread.
#pragma once

#include <cstdint>

#include "supervisor/shared/run_state.h"

#define AUTORELOAD_SUSPEND_REPL (0x1)
#define AUTORELOAD_SUSPEND_BLE (0x2)
#define AUTORELOAD_SUSPEND_USB (0x4)
#define AUTORELOAD_SUSPEND_WEB (0x8)

#define AUTORELOAD_QUIET_MS (750)

// Enables, and forgets a pending trigger.
void autoreload_enable(void);
void autoreload_disable(void);
bool autoreload_is_enabled(void);
void autoreload_suspend(uint32_t mask);
void autoreload_resume(uint32_t mask);
// Any context: stops the running program at the first trigger, and moves the quiet time on.
void autoreload_trigger(void);
// A trigger is pending and the quiet time has passed.
bool autoreload_ready(void);
bool autoreload_pending(void);
// Milliseconds until a pending reload becomes ready (0 when none is pending or it is ready).
uint32_t autoreload_ms_until_ready(void);
void autoreload_reset(void);

// Ends the running program with the reload exception and wakes a waiting main thread.
void reload_initiate(supervisor_run_reason_t reason);
