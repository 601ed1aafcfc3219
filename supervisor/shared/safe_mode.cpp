// Entering safe mode: the reason travels across a warm reset in the saved word.

#include "supervisor/shared/safe_mode.h"

#include "supervisor/shared/port_hooks.h"

namespace {
safe_mode_t current_safe_mode = SAFE_MODE_NONE;
}

safe_mode_t get_safe_mode() { return current_safe_mode; }
void set_safe_mode(safe_mode_t reason) { current_safe_mode = reason; }

void safe_mode_on_next_reset(safe_mode_t reason) {
    port_set_saved_word(SAFE_MODE_SAVED_WORD_GUARD | ((uint32_t)reason << 8));
}

safe_mode_t safe_mode_from_saved_word(uint32_t word) {
    if ((word & SAFE_MODE_SAVED_WORD_MASK) != SAFE_MODE_SAVED_WORD_GUARD) {
        return SAFE_MODE_NONE;
    }
    return (safe_mode_t)((word >> 8) & 0xff);
}

void reset_into_safe_mode(safe_mode_t reason) {
    if (current_safe_mode > SAFE_MODE_BROWNOUT && reason > SAFE_MODE_BROWNOUT) {
        // A second fault while already in safe mode: rebooting would loop, so stop here.
        printk("Already in safe mode\n");
        printk("Reason: %d\n", (int)reason);
        printk("Current safe mode: %d\n", (int)current_safe_mode);
        for (;;) {
            port_idle_until_interrupt();
        }
    }
    safe_mode_on_next_reset(reason);
    reset_cpu();
}
