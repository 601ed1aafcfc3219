// Timers. The clock takes an expired timer off the deadline list and delivers it in interrupt
// context: a periodic timer is then re-armed from its previous deadline (no drift), its status
// counts up, waiters wake, and the expiry function runs.

#include "lib/rtos/timer.h"

#include "lib/rtos/irq.h"
#include "lib/rtos/kernel_private.h"

namespace {

// Moves expired timers from the deadline list to a first-in, first-out pending list and delivers
// them from there. timer_expired runs as the deadline callback and only queues;
// timer_deliver_pending, called without the kernel lock, re-arms, counts, wakes waiters and calls
// the expiry function. Start and stop withdraw a timer from both lists. Each pending timer holds
// one unit of the running count, which must be given back exactly once, on removal or after
// delivery.
k_timer *pending_head = nullptr;
k_timer *pending_tail = nullptr;

void timer_expired(k_timeout_node *node) {
    k_timer *timer = KERNEL_CONTAINER_OF(node, k_timer, timeout);
    timer->pending = true;
    timer->pending_next = nullptr;
    if (pending_tail == nullptr) {
        pending_head = timer;
    } else {
        pending_tail->pending_next = timer;
    }
    pending_tail = timer;
    // The interrupt on its way keeps the board busy until it has been handled.
    kernel_running_add(1);
}

void pending_remove_locked(k_timer *timer) {
    if (!timer->pending) {
        return;
    }
    k_timer *prev = nullptr;
    for (k_timer *at = pending_head; at != nullptr; prev = at, at = at->pending_next) {
        if (at == timer) {
            (prev == nullptr ? pending_head : prev->pending_next) = at->pending_next;
            // Removing the last entry moves the tail back, to null if the list is now empty;
            // timer_expired relies on a null tail to set a new head.
            if (pending_tail == at) {
                pending_tail = prev;
            }
            break;
        }
    }
    timer->pending = false;
    kernel_running_add(-1);
}

// Unlike pending_remove_locked, this leaves the running count alone: the caller gives the unit
// back once the expiry function has finished.
k_timer *pending_pop_locked() {
    k_timer *timer = pending_head;
    if (timer != nullptr) {
        pending_head = timer->pending_next;
        if (pending_head == nullptr) {
            pending_tail = nullptr;
        }
        timer->pending = false;
    }
    return timer;
}

bool active_locked(const k_timer *timer) { return timer->timeout.queued || timer->pending; }

} // namespace

bool timer_has_pending(void) { return pending_head != nullptr; }

void timer_deliver_pending(void) {
    k_thread *self = kernel_current();
    for (;;) {
        // Look before entering interrupt context: waiting for a masking thread with nothing to
        // deliver would stall the clock.
        kernel_lock();
        bool any = pending_head != nullptr;
        kernel_unlock();
        if (!any) {
            return;
        }
        isr_enter(self); // waits while interrupts are masked
        kernel_lock();
        k_timer *timer = pending_pop_locked();
        // The timer seen above may have been stopped or restarted while isr_enter waited, so an
        // empty list is normal here.
        if (timer == nullptr) {
            kernel_unlock();
            isr_exit(self);
            return;
        }
        if (timer->period > 0) {
            // The deadline field still holds the expiry just taken. With deadline 100 and period
            // 50, a delivery at 120 arms 150; one at 170 also arms 150, which is already due, so
            // late periods are caught up one by one.
            timeout_add(&timer->timeout, timer->timeout.deadline + timer->period);
        }
        timer->status++;
        kernel_unpend_all(&timer->waiters, 0);
        // Read under the lock but called without it, so the function can itself use calls that
        // take the lock, such as stopping or restarting this timer.
        k_timer_expiry_t expiry = timer->expiry_fn;
        kernel_unlock();
        if (expiry != nullptr) {
            expiry(timer);
        }
        isr_exit(self);
        kernel_lock();
        // Given back only after the expiry function, so that the board does not look idle while it
        // runs.
        kernel_running_add(-1);
        kernel_unlock();
    }
}

void k_timer_init(k_timer *timer, k_timer_expiry_t expiry_fn, k_timer_stop_t stop_fn) {
    *timer = k_timer{};
    timer->expiry_fn = expiry_fn;
    timer->stop_fn = stop_fn;
}

void k_timer_start(k_timer *timer, k_timeout_t duration, k_timeout_t period) {
    kernel_lock();
    timeout_remove(&timer->timeout);
    // An expiry not yet delivered belongs to the old run and is dropped, along with its status
    // count.
    pending_remove_locked(timer);
    // K_FOREVER and K_NO_WAIT both end up as 0, meaning one-shot.
    timer->period = period.ticks > 0 ? period.ticks : 0;
    timer->status = 0;
    if (duration.ticks != K_FOREVER.ticks) {
        timer->timeout.expire = timer_expired;
        timeout_add(&timer->timeout, kernel_deadline(duration));
    }
    kernel_unlock();
}

void k_timer_stop(k_timer *timer) {
    kernel_lock();
    // Must be read before the two removals clear it. A one-shot timer already being delivered is
    // no longer active, so stopping it from its expiry function does not call stop_fn; a periodic
    // one is re-armed by then and does.
    bool was_active = active_locked(timer);
    timeout_remove(&timer->timeout);
    pending_remove_locked(timer);
    kernel_unpend_all(&timer->waiters, 0);
    kernel_unlock();
    if (was_active && timer->stop_fn != nullptr) {
        timer->stop_fn(timer);
    }
}

uint32_t k_timer_status_get(k_timer *timer) {
    kernel_lock();
    uint32_t status = timer->status;
    timer->status = 0;
    kernel_unlock();
    return status;
}

uint32_t k_timer_status_sync(k_timer *timer) {
    kernel_lock();
    // An inactive timer has no expiry to wait for, so its status is returned at once, even if it
    // is 0.
    if (timer->status == 0 && active_locked(timer) && !k_is_in_isr()) {
        kernel_pend(&timer->waiters, K_FOREVER);
        // kernel_pend came back without the lock. If k_timer_stop did the waking, status may still
        // be 0.
        kernel_lock();
    }
    uint32_t status = timer->status;
    timer->status = 0;
    kernel_unlock();
    return status;
}

k_ticks_t k_timer_remaining_ticks(k_timer *timer) {
    kernel_lock();
    k_ticks_t left = 0;
    // A timer that is pending or stopped has no queued deadline and reports 0.
    if (timer->timeout.queued) {
        left = timer->timeout.deadline - clock_now_locked();
        if (left < 0) {
            left = 0;
        }
    }
    kernel_unlock();
    return left;
}

uint32_t k_timer_remaining_get(k_timer *timer) {
    // Ten ticks make a millisecond and the rest is cut off: 19 ticks read as 1.
    return (uint32_t)(k_timer_remaining_ticks(timer) / (OS_TICKS_PER_SEC / 1000));
}

void k_timer_user_data_set(k_timer *timer, void *user_data) { timer->user_data = user_data; }
void *k_timer_user_data_get(const k_timer *timer) { return timer->user_data; }
