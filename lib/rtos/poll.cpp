// Poll signals. Raising a signal wakes every thread in k_poll, which then looks at its own
// events again.

#include "lib/rtos/poll.h"

#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"

namespace {

// Keeps one queue of polling threads for all signals. A raise stores the result and flag, then
// wakes them all; each checks its own events under the kernel lock and waits again if none is
// ready. A signal stays raised until it is reset, because polling doesn't clear it.
k_wait_q pollers = {nullptr};

bool any_ready_locked(k_poll_event *events, int num_events) {
    bool ready = false;
    // Doesn't stop at the first hit, so every raised signal gets its event marked.
    for (int i = 0; i < num_events; i++) {
        k_poll_event *event = &events[i];
        if (event->type == K_POLL_TYPE_SIGNAL && event->signal != nullptr && event->signal->signaled) {
            event->state = K_POLL_STATE_SIGNALED;
            ready = true;
        }
    }
    return ready;
}

} // namespace

void k_poll_signal_init(k_poll_signal *sig) { k_poll_signal_reset(sig); }

void k_poll_signal_reset(k_poll_signal *sig) {
    kernel_lock();
    sig->signaled = 0;
    sig->result = 0;
    kernel_unlock();
}

void k_poll_signal_check(k_poll_signal *sig, unsigned int *signaled, int *result) {
    kernel_lock();
    *signaled = sig->signaled;
    *result = sig->result;
    kernel_unlock();
}

int k_poll_signal_raise(k_poll_signal *sig, int result) {
    kernel_lock();
    sig->result = result;
    sig->signaled = 1;
    kernel_unpend_all(&pollers, 0);
    kernel_unlock();
    return 0;
}

void k_poll_event_init(k_poll_event *event, uint32_t type, int mode, void *obj) {
    event->type = (uint8_t)type;
    event->mode = (uint8_t)mode;
    event->state = K_POLL_STATE_NOT_READY;
    // An event of another type gets no signal and so never becomes ready.
    event->signal = type == K_POLL_TYPE_SIGNAL ? (k_poll_signal *)obj : nullptr;
}

int k_poll(k_poll_event *events, int num_events, k_timeout_t timeout) {
    timeout = kernel_no_wait_in_isr(timeout);
    kernel_lock();
    for (int i = 0; i < num_events; i++) {
        events[i].state = K_POLL_STATE_NOT_READY;
    }
    // A relative timeout becomes a fixed deadline, so that wake-ups by other signals do not
    // extend the wait.
    if (timeout.ticks > 0) {
        // With 50 ticks at time 1000 the deadline is 1050, so a wake at 1020 leaves 30. Absolute
        // timeouts are negative and skip this step.
        timeout = K_TIMEOUT_ABS_TICKS(kernel_deadline(timeout));
    }
    while (!any_ready_locked(events, num_events)) {
        if (timeout.ticks == 0) {
            kernel_unlock();
            return -OS_EAGAIN;
        }
        // Returns with the kernel lock released, so both paths below take it again before reading
        // the events.
        if (kernel_pend(&pollers, timeout) != 0) {
            kernel_lock();
            // A signal raised between the expiry and this relock still counts as success.
            bool ready = any_ready_locked(events, num_events);
            kernel_unlock();
            return ready ? 0 : -OS_EAGAIN;
        }
        kernel_lock();
    }
    kernel_unlock();
    return 0;
}
