// The simulated board's clock, in one of three modes:
//  - real: uptime follows the host's monotonic clock;
//  - fast: like real, but whenever every board thread waits, time jumps to the earliest
//    deadline, so long waits cost nothing;
//  - manual: time stands still until sim_clock_advance; an advance jumps from deadline to
//    deadline (letting the board settle at each) up to its target.
// Board threads are the threads the kernel created (and host threads attached with
// sim_thread_attach); other host threads, such as a test's, only drive the board.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"

enum sim_clock_mode_t : uint8_t {
    SIM_CLOCK_REAL = 0,
    SIM_CLOCK_FAST = 1,
    SIM_CLOCK_MANUAL = 2,
};

// Chooses the mode and the uptime to start from. -EBUSY while any deadline is pending.
int sim_clock_configure(sim_clock_mode_t mode, k_ticks_t start);
sim_clock_mode_t sim_clock_mode(void);
// Uptime as the clock has it, without the cost that reads by board threads carry.
k_ticks_t sim_clock_peek(void);

enum sim_advance_result_t : uint8_t {
    SIM_ADVANCE_SETTLED = 0, // at the target with every board thread waiting
    SIM_ADVANCE_BUSY = 1,    // at the target, but some board thread kept running
    SIM_ADVANCE_NOT_MANUAL = 2,
    SIM_ADVANCE_FROM_BOARD = 3, // a board thread cannot wait for the board to settle
};
// Manual mode: lets ticks of simulated time pass and returns once the board has settled.
sim_advance_result_t sim_clock_advance(k_ticks_t ticks);
// Any mode: waits (up to real_timeout_ms of host time) until every board thread waits.
bool sim_clock_wait_settled(uint32_t real_timeout_ms);
// How long (host milliseconds) a board that never settles may hold up a manual advance.
void sim_clock_set_busy_grace_ms(uint32_t ms);

// Makes the calling host thread a board thread, or a driving thread again.
void sim_thread_attach(void);
void sim_thread_detach(void);
