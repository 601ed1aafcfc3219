// The per-tick work of the drive's delayed flush and of displays with automatic refresh. Both
// call in here when they exist: the flush countdown in interrupt context (filesystem_tick),
// then on the main thread the display's periodic work (displayio_background) followed by the
// flush itself (filesystem_background).

#include "supervisor/shared/tick_work.h"

// Present when the program links the drive.
void filesystem_tick(void) __attribute__((weak));
void filesystem_background(void) __attribute__((weak));

void supervisor_tick_work_in_interrupt(void) {
    if (filesystem_tick != nullptr) {
        filesystem_tick();
    }
}

void supervisor_tick_work_in_background(void) {
    if (filesystem_background != nullptr) {
        filesystem_background();
    }
}
