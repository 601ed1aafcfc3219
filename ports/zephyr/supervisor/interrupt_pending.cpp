// Pending interrupts of the interpreter: whether one is pending (waiting loops in the port stop
// early when it is), and waking the main thread when one is scheduled, so that a delay or the
// wait after a program notices a Ctrl-C at once rather than at its next timeout.

#include "py/state.h"
#include "supervisor/port.h"
#include "supervisor/shared/tick.h"

bool kt_hal_is_interrupted(void) { return KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_NULL; }

// Called by kt_sched_keyboard_interrupt (any context).
void kt_hal_interrupt_wakeup(void);
void kt_hal_interrupt_wakeup(void) { port_wake_main_task(); }
