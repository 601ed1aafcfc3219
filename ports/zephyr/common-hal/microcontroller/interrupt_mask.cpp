// The nesting interrupt mask: the scheduler lock plus masked interrupts, taken at the first
// level and given back at the last.

#include "lib/rtos/irq.h"
#include "supervisor/port.h"
#include "supervisor/shared/safe_mode.h"

namespace {
// Only the holder of the mask touches the count.
uint32_t nesting_count = 0;
} // namespace

void common_hal_mcu_disable_interrupts(void) {
    irq_lock();
    if (nesting_count == 0 && !k_is_in_isr()) {
        k_sched_lock();
    }
    nesting_count++;
}

void common_hal_mcu_enable_interrupts(void) {
    if (!sim_irq_held() || nesting_count == 0) {
        // More enables than disables.
        reset_into_safe_mode(SAFE_MODE_INTERRUPT_ERROR);
    }
    nesting_count--;
    if (nesting_count == 0 && !k_is_in_isr()) {
        k_sched_unlock();
    }
    irq_unlock(0);
}
