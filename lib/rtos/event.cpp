// Event objects.

#include "lib/rtos/event.h"

#include "lib/rtos/kernel_private.h"

namespace {

// Lets threads sleep until wanted bits of a 32-bit event word are set. matched decides whether a
// waiter is satisfied: by any wanted bit, or only by the full set if wait_all is on, and 0 means
// not yet. wait tests the word and queues the thread under the kernel lock, and update_locked
// changes the word and wakes waiters under the same lock, so no post can slip in between.
uint32_t matched(const k_thread *waiter, uint32_t events) {
    uint32_t hit = events & waiter->wait_events;
    if (waiter->wait_all) {
        return hit == waiter->wait_events ? hit : 0;
    }
    return hit;
}

// Wakes every waiter whose condition the new bits meet, handing it the bits it wanted.
uint32_t update_locked(k_event *event, uint32_t events, uint32_t mask) {
    uint32_t previous = event->events;
    // Only bits under mask change: 0101 with events 0010 and mask 0011 becomes 0110.
    event->events = (previous & ~mask) | (events & mask);
    k_thread *waiter = event->waiters.head;
    while (waiter != nullptr) {
        // The link is read before kernel_ready, which may change it.
        k_thread *next = waiter->wait_next;
        if (uint32_t hit = matched(waiter, event->events)) {
            // wait returns this field after waking, so later changes to the event do not alter its
            // answer.
            waiter->wait_events = hit;
            kernel_ready(waiter, 0);
        }
        waiter = next;
    }
    return previous;
}

uint32_t wait(k_event *event, uint32_t events, bool reset, bool all, k_timeout_t timeout) {
    k_thread *self = kernel_current();
    timeout = kernel_no_wait_in_isr(timeout);
    kernel_lock();
    if (reset) {
        // Clearing comes before the test, so bits set earlier cannot satisfy this wait.
        event->events = 0;
    }
    // matched reads the request from the thread, so it is stored first. A request for no bits
    // never matches.
    self->wait_events = events;
    self->wait_all = all;
    if (uint32_t hit = matched(self, event->events)) {
        kernel_unlock();
        return hit;
    }
    if (timeout.ticks == 0) {
        kernel_unlock();
        return 0;
    }
    int result = kernel_pend(&event->waiters, timeout);
    return result == 0 ? self->wait_events : 0;
}

} // namespace

void k_event_init(k_event *event) { *event = k_event{}; }

uint32_t k_event_post(k_event *event, uint32_t events) {
    kernel_lock();
    uint32_t previous = update_locked(event, events, events);
    kernel_unlock();
    return previous & events;
}

uint32_t k_event_set(k_event *event, uint32_t events) {
    kernel_lock();
    uint32_t previous = update_locked(event, events, UINT32_MAX);
    kernel_unlock();
    return previous;
}

uint32_t k_event_set_masked(k_event *event, uint32_t events, uint32_t mask) {
    kernel_lock();
    uint32_t previous = update_locked(event, events, mask);
    kernel_unlock();
    return previous & mask;
}

uint32_t k_event_clear(k_event *event, uint32_t events) {
    kernel_lock();
    uint32_t previous = event->events;
    // Clearing wakes nobody.
    event->events &= ~events;
    kernel_unlock();
    return previous & events;
}

uint32_t k_event_wait(k_event *event, uint32_t events, bool reset, k_timeout_t timeout) {
    return wait(event, events, reset, false, timeout);
}

uint32_t k_event_wait_all(k_event *event, uint32_t events, bool reset, k_timeout_t timeout) {
    return wait(event, events, reset, true, timeout);
}

uint32_t k_event_test(k_event *event, uint32_t events_mask) {
    kernel_lock();
    uint32_t now = event->events & events_mask;
    kernel_unlock();
    return now;
}
