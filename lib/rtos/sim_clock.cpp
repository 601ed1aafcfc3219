// The simulated board's clock (real, fast or manual) and the thread that delivers deadlines.

#include "lib/rtos/sim_clock.h"

#include <pthread.h>
#include <time.h>

#include "lib/rtos/irq.h"
#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_host.h"
#include "lib/rtos/uptime.h"

namespace {

constexpr int64_t ns_per_tick = 1000000000 / OS_TICKS_PER_SEC;
constexpr int64_t ns_per_ms = 1000000;
// How often a waiting clock looks again at a board that keeps running.
constexpr int64_t busy_poll_ns = 20 * ns_per_ms;
// Reads of an unchanged manual clock by one board thread, without a wait in between, after
// which the thread is taken to be spinning on the clock.
constexpr uint32_t spin_reads = 16;
constexpr uint32_t fast_spin_reads = 2;

sim_clock_mode_t mode = SIM_CLOCK_REAL;
bool started = false;
int64_t start_ns = 0;   // host time at which the clock showed start_tick
k_ticks_t start_tick = 0;
k_ticks_t skipped = 0;  // fast mode: the waits jumped over
k_ticks_t manual_now = 0;
k_ticks_t horizon = 0;  // manual mode: where the current advance ends
// Long enough that a board thread starved of host time on a loaded machine is not taken for busy.
uint32_t busy_grace_ms = 3000;
bool clock_thread_started = false;
// Board threads napping between reads of a clock they spin on. They wait only for the next
// advance, so an advance must not take them for a board that waits and jump past them.
int spin_nappers = 0;
// Fast mode: waits ended in place by a jump of the clock (each a moment the board had settled),
// and the threads waiting to see one.
uint64_t quiet_moments = 0;
int settle_waiters = 0;

int64_t host_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void ensure_started() {
    if (!started) {
        started = true;
        start_ns = host_ns();
    }
}

// Host time at which the clock will show tick (real and fast modes).
int64_t host_ns_at(k_ticks_t tick) {
    return start_ns + (tick - start_tick - (mode == SIM_CLOCK_FAST ? skipped : 0)) * ns_per_tick;
}

void wait_state_until(int64_t ns) {
    timespec ts;
    ts.tv_sec = (time_t)(ns / 1000000000);
    ts.tv_nsec = (long)(ns % 1000000000);
    pthread_cond_clockwait(&kernel_state_cond, &kernel_mutex, CLOCK_MONOTONIC, &ts);
}

// No board thread runs, no interrupt is on its way and nothing is due.
bool settled_locked() {
    int64_t next = timeout_earliest();
    return kernel_running() == 0 && !timer_has_pending() && !(next >= 0 && next <= clock_now_locked());
}

bool fire_due_locked() {
    bool fired = false;
    int64_t now = clock_now_locked();
    while (k_timeout_node *node = timeout_pop_due(now)) {
        node->expire(node);
        fired = true;
    }
    return fired;
}

// Manual mode while an advance runs: jump to the next deadline (or the target) once the
// board waits, or once it has kept running past the grace time.
void manual_step_locked(int64_t *busy_since) {
    bool idle = kernel_running() == 0 && spin_nappers == 0;
    if (!idle) {
        int64_t t = host_ns();
        if (*busy_since < 0) {
            *busy_since = t;
        } else if (t - *busy_since >= (int64_t)busy_grace_ms * ns_per_ms) {
            idle = true;
        }
    }
    if (!idle) {
        wait_state_until(host_ns() + busy_poll_ns);
        return;
    }
    *busy_since = -1;
    int64_t next = timeout_earliest();
    k_ticks_t to = (next >= 0 && next < horizon) ? next : horizon;
    if (to > manual_now) {
        manual_now = to;
    }
    pthread_cond_broadcast(&kernel_state_cond);
}

void *clock_thread_main(void *) {
    kernel_lock();
    int64_t busy_since = -1;
    for (;;) {
        bool fired = fire_due_locked();
        if (timer_has_pending()) {
            kernel_unlock();
            timer_deliver_pending();
            kernel_lock();
            continue;
        }
        if (fired) {
            continue;
        }
        int64_t next = timeout_earliest();
        if (mode == SIM_CLOCK_MANUAL) {
            if (manual_now < horizon) {
                manual_step_locked(&busy_since);
            } else {
                busy_since = -1;
                pthread_cond_wait(&kernel_state_cond, &kernel_mutex);
            }
        } else if (mode == SIM_CLOCK_FAST && kernel_running() == 0 && next >= 0) {
            skipped += next - clock_now_locked();
        } else if (next >= 0) {
            wait_state_until(host_ns_at(next));
        } else {
            pthread_cond_wait(&kernel_state_cond, &kernel_mutex);
        }
    }
    return nullptr;
}

// True when the thread has now read the same tick `reads` times without a wait in between.
bool spinning_locked(k_thread *self, k_ticks_t now, uint32_t reads) {
    if (self->last_uptime_read != now) {
        self->last_uptime_read = now;
        self->same_time_reads = 0;
        return false;
    }
    if (++self->same_time_reads < reads) {
        return false;
    }
    self->same_time_reads = 0;
    return true;
}

// A board thread that keeps reading a manual clock that does not move is spinning on it:
// while an advance runs each further read costs one tick; at the target the thread naps so
// that the advance sees a board that waits.
k_ticks_t spin_read_locked(k_thread *self, k_ticks_t now) {
    if (!spinning_locked(self, now, spin_reads)) {
        return now;
    }
    if (manual_now < horizon) {
        self->last_uptime_read = ++manual_now;
        pthread_cond_broadcast(&kernel_state_cond);
        return manual_now;
    }
    kernel_running_add(-1);
    spin_nappers++;
    wait_state_until(host_ns() + ns_per_ms);
    spin_nappers--;
    kernel_running_add(1);
    return clock_now_locked();
}

// Fast mode: a board thread spinning on the clock would wait out each tick in host time;
// after a second read of the same tick the clock skips one tick for it.
k_ticks_t fast_spin_read_locked(k_thread *self, k_ticks_t now) {
    if (!spinning_locked(self, now, fast_spin_reads)) {
        return now;
    }
    skipped++;
    pthread_cond_broadcast(&kernel_state_cond);
    self->last_uptime_read = now + 1;
    return now + 1;
}

} // namespace

int64_t clock_now_locked(void) {
    if (mode == SIM_CLOCK_MANUAL) {
        return manual_now;
    }
    ensure_started();
    k_ticks_t real = start_tick + (host_ns() - start_ns) / ns_per_tick;
    return mode == SIM_CLOCK_FAST ? real + skipped : real;
}

bool clock_fast_forward_locked(int64_t deadline) {
    if (mode != SIM_CLOCK_FAST || kernel_running() != 1 || timer_has_pending() || timeout_earliest() != deadline) {
        return false;
    }
    int64_t now = clock_now_locked();
    if (deadline > now) {
        skipped += deadline - now;
    }
    // The board waited, if only for an instant: a settle waiter may stop waiting.
    quiet_moments++;
    if (timeout_several_due(deadline) || settle_waiters > 0) {
        pthread_cond_broadcast(&kernel_state_cond); // the others due now are the clock's to fire
    }
    return true;
}

void clock_thread_ensure_started(void) {
    if (clock_thread_started) {
        return;
    }
    clock_thread_started = true;
    sim_start_host_thread(clock_thread_main, nullptr);
}

int sim_clock_configure(sim_clock_mode_t new_mode, k_ticks_t start) {
    kernel_lock();
    if (timeout_earliest() >= 0 || timer_has_pending()) {
        kernel_unlock();
        return -OS_EBUSY;
    }
    mode = new_mode;
    started = true;
    start_ns = host_ns();
    start_tick = start;
    skipped = 0;
    manual_now = start;
    horizon = start;
    pthread_cond_broadcast(&kernel_state_cond);
    kernel_unlock();
    return 0;
}

sim_clock_mode_t sim_clock_mode(void) {
    kernel_lock();
    sim_clock_mode_t m = mode;
    kernel_unlock();
    return m;
}

k_ticks_t sim_clock_peek(void) {
    kernel_lock();
    k_ticks_t now = clock_now_locked();
    kernel_unlock();
    return now;
}

sim_advance_result_t sim_clock_advance(k_ticks_t ticks) {
    k_thread *self = kernel_current();
    kernel_lock();
    if (mode != SIM_CLOCK_MANUAL) {
        kernel_unlock();
        return SIM_ADVANCE_NOT_MANUAL;
    }
    if (self->counted) {
        kernel_unlock();
        return SIM_ADVANCE_FROM_BOARD;
    }
    clock_thread_ensure_started();
    if (horizon < manual_now) {
        horizon = manual_now;
    }
    horizon += os_ticks_clamp(ticks);
    k_ticks_t target = horizon;
    pthread_cond_broadcast(&kernel_state_cond);
    sim_advance_result_t result = SIM_ADVANCE_SETTLED;
    int64_t busy_since = -1;
    for (;;) {
        if (manual_now >= target) {
            if (settled_locked()) {
                break;
            }
            int64_t t = host_ns();
            if (busy_since < 0) {
                busy_since = t;
            } else if (t - busy_since >= (int64_t)busy_grace_ms * ns_per_ms) {
                result = SIM_ADVANCE_BUSY;
                break;
            }
        }
        wait_state_until(host_ns() + busy_poll_ns);
    }
    kernel_unlock();
    return result;
}

bool sim_clock_wait_settled(uint32_t real_timeout_ms) {
    kernel_lock();
    int64_t give_up = host_ns() + (int64_t)real_timeout_ms * ns_per_ms;
    uint64_t quiet_before = quiet_moments;
    bool settled;
    settle_waiters++;
    while (!(settled = settled_locked() || quiet_moments != quiet_before)) {
        int64_t t = host_ns();
        if (t >= give_up) {
            break;
        }
        wait_state_until(t + busy_poll_ns < give_up ? t + busy_poll_ns : give_up);
    }
    settle_waiters--;
    kernel_unlock();
    return settled;
}

void sim_clock_set_busy_grace_ms(uint32_t ms) {
    kernel_lock();
    busy_grace_ms = ms;
    kernel_unlock();
}

void sim_thread_attach(void) {
    k_thread *self = kernel_current();
    kernel_lock();
    if (!self->counted) {
        self->counted = true;
        kernel_running_add(1);
    }
    kernel_unlock();
}

void sim_thread_detach(void) {
    k_thread *self = kernel_current();
    kernel_lock();
    if (self->counted) {
        self->counted = false;
        kernel_running_add(-1);
    }
    kernel_unlock();
}

k_ticks_t k_uptime_ticks(void) {
    k_thread *self = kernel_current();
    kernel_lock();
    k_ticks_t now = clock_now_locked();
    if (self->counted && !k_is_in_isr()) {
        if (mode == SIM_CLOCK_MANUAL) {
            now = spin_read_locked(self, now);
        } else if (mode == SIM_CLOCK_FAST) {
            now = fast_spin_read_locked(self, now);
        }
    }
    kernel_unlock();
    return now;
}

int64_t k_uptime_get(void) { return k_uptime_ticks() / (OS_TICKS_PER_SEC / 1000); }
uint32_t k_uptime_get_32(void) { return (uint32_t)k_uptime_get(); }

k_timepoint_t sys_timepoint_calc(k_timeout_t timeout) {
    if (timeout.ticks == K_FOREVER.ticks) {
        return {UINT64_MAX};
    }
    if (timeout.ticks == 0) {
        return {0};
    }
    kernel_lock();
    int64_t deadline = kernel_deadline(timeout);
    kernel_unlock();
    return {(uint64_t)deadline};
}

k_timeout_t sys_timepoint_timeout(k_timepoint_t timepoint) {
    if (timepoint.tick == UINT64_MAX) {
        return K_FOREVER;
    }
    if (timepoint.tick == 0) {
        return K_NO_WAIT;
    }
    int64_t left = (int64_t)timepoint.tick - sim_clock_peek();
    return left > 0 ? K_TICKS(left) : K_NO_WAIT;
}

int sys_timepoint_cmp(k_timepoint_t a, k_timepoint_t b) { return a.tick < b.tick ? -1 : a.tick > b.tick ? 1 : 0; }

bool sys_timepoint_expired(k_timepoint_t timepoint) {
    return timepoint.tick != UINT64_MAX && (int64_t)timepoint.tick <= sim_clock_peek();
}
