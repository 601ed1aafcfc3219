// The per-tick work of the drive's delayed flush and of displays with automatic refresh. Both
// call in here when they exist: the flush countdown in interrupt context (filesystem_tick),
// then on the main thread the display's periodic work (displayio_background) followed by the
// flush itself (filesystem_background).

#include "supervisor/shared/tick_work.h"

void supervisor_tick_work_in_interrupt(void) {}

void supervisor_tick_work_in_background(void) {}
