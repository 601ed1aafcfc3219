// What other parts of the supervisor do on each supervisor tick.
#pragma once

// In interrupt context, on every expiry of the tick timer.
void supervisor_tick_work_in_interrupt(void);
// On the main thread, once per queued background tick.
void supervisor_tick_work_in_background(void);
