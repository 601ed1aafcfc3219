// Auto-reload state. The USB context changes only the USB suspend bit and the trigger time,
// the main thread everything else; each access is one word.

#include "supervisor/shared/reload.h"

#include <atomic>

#include "py/runtime.h"
#include "py/state.h"
#include "supervisor/port.h"
#include "supervisor/shared/tick.h"

namespace {

std::atomic<bool> enabled{false};
// Holds AUTORELOAD_SUSPEND_* bits, one per party, so each can resume without undoing another's
// suspension.
std::atomic<uint32_t> suspend_mask{0};
// Millisecond time of the last trigger; 0: none pending.
std::atomic<uint32_t> last_trigger_ms{0};

} // namespace

void autoreload_enable(void) {
    enabled.store(true, std::memory_order_relaxed);
    last_trigger_ms.store(0, std::memory_order_relaxed);
}

// A trigger that is already pending stays pending; only new ones are refused.
void autoreload_disable(void) { enabled.store(false, std::memory_order_relaxed); }
bool autoreload_is_enabled(void) { return enabled.load(std::memory_order_relaxed); }

void autoreload_suspend(uint32_t mask) {
    suspend_mask.store(suspend_mask.load(std::memory_order_relaxed) | mask, std::memory_order_relaxed);
}

void autoreload_resume(uint32_t mask) {
    suspend_mask.store(suspend_mask.load(std::memory_order_relaxed) & ~mask, std::memory_order_relaxed);
}

void autoreload_trigger(void) {
    // A trigger that arrives while disabled or suspended is dropped, not kept for the later
    // resume.
    if (!autoreload_is_enabled() || suspend_mask.load(std::memory_order_relaxed) != 0) {
        return;
    }
    uint32_t now = supervisor_ticks_ms32();
    // Zero means none pending, so a clock reading of 0 is stored as 1. The exchange also returns
    // the old value: in a burst of writes only the first sees 0 and stops the program, the others
    // just restart the quiet time.
    uint32_t previous = last_trigger_ms.exchange(now == 0 ? 1 : now, std::memory_order_relaxed);
    if (previous == 0) {
        reload_initiate(RUN_REASON_AUTO_RELOAD);
    }
}

bool autoreload_ready(void) {
    uint32_t last = last_trigger_ms.load(std::memory_order_relaxed);
    if (last == 0 || suspend_mask.load(std::memory_order_relaxed) != 0) {
        return false;
    }
    uint32_t now = supervisor_ticks_ms32();
    uint32_t elapsed = now - last;
    if (now < last) {
        elapsed -= 1;
    }
    return elapsed > AUTORELOAD_QUIET_MS;
}

uint32_t autoreload_ms_until_ready(void) {
    uint32_t last = last_trigger_ms.load(std::memory_order_relaxed);
    if (last == 0) {
        return 0;
    }
    uint32_t elapsed = supervisor_ticks_ms32() - last;
    // Ready needs more than 750 ms, hence the extra 1: after 700 ms this gives 51, after 750 it
    // gives 1, after 751 it gives 0. The suspend mask plays no part here.
    return elapsed > AUTORELOAD_QUIET_MS ? 0 : AUTORELOAD_QUIET_MS + 1 - elapsed;
}

bool autoreload_pending(void) { return last_trigger_ms.load(std::memory_order_relaxed) != 0; }
void autoreload_reset(void) { last_trigger_ms.store(0, std::memory_order_relaxed); }

void reload_initiate(supervisor_run_reason_t reason) {
    supervisor_set_run_reason(reason);
    // A keyboard interrupt on its way stops the program rather than restarting it: that is
    // what the user asked for (a program that reloads at once is stopped this way).
    common_hal_mcu_disable_interrupts();
    if (KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_kbd_exception))) {
        kt_sched_exception(KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_reload_exception)));
    }
    common_hal_mcu_enable_interrupts();
    port_wake_main_task();
}
