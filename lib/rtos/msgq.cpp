// Message queues. A message goes straight to a waiting getter, and a waiting putter's message
// enters the ring as soon as a get makes room, so the order of messages is kept.

#include "lib/rtos/msgq.h"

#include <cstring>

#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"

namespace {

// Copies fixed-size messages through a ring, or directly between threads when one is already
// waiting. A blocked thread leaves its buffer's address in swap_data, and the other side does the
// copy under the kernel lock before waking it. Getters and putters share one wait queue, and the
// used count tells which kind is waiting. The ring helpers don't check for room or content, so
// callers must do so first.
void ring_write(k_msgq *msgq, const void *data) {
    memcpy(msgq->write_ptr, data, msgq->msg_size);
    msgq->write_ptr += msgq->msg_size;
    if (msgq->write_ptr == msgq->buffer_end) {
        msgq->write_ptr = msgq->buffer_start;
    }
    msgq->used_msgs++;
}

void ring_read(k_msgq *msgq, void *data) {
    memcpy(data, msgq->read_ptr, msgq->msg_size);
    msgq->read_ptr += msgq->msg_size;
    // The buffer holds a whole number of messages, so the pointer lands exactly on the end before
    // wrapping.
    if (msgq->read_ptr == msgq->buffer_end) {
        msgq->read_ptr = msgq->buffer_start;
    }
    msgq->used_msgs--;
}

} // namespace

void k_msgq_init(k_msgq *msgq, char *buffer, size_t msg_size, uint32_t max_msgs) {
    *msgq = k_msgq{buffer, buffer + msg_size * max_msgs, buffer, buffer, msg_size, max_msgs, 0, {nullptr}};
}

int k_msgq_put(k_msgq *msgq, const void *data, k_timeout_t timeout) {
    timeout = kernel_no_wait_in_isr(timeout);
    kernel_lock();
    if (msgq->used_msgs == 0 && msgq->waiters.head != nullptr) {
        // Waiters on an empty queue are getters.
        k_thread *getter = msgq->waiters.head;
        // The ring is empty here, so skipping it overtakes no older message.
        memcpy(getter->swap_data, data, msgq->msg_size);
        kernel_ready(getter, 0);
        kernel_unlock();
        return 0;
    }
    if (msgq->used_msgs < msgq->max_msgs) {
        ring_write(msgq, data);
        kernel_unlock();
        return 0;
    }
    if (timeout.ticks == 0) {
        kernel_unlock();
        return -OS_ENOMSG;
    }
    // Only the address is kept; the data stays valid because its owner is blocked in this call
    // until the message is copied or the wait fails.
    kernel_current()->swap_data = (void *)data;
    return kernel_pend(&msgq->waiters, timeout);
}

int k_msgq_get(k_msgq *msgq, void *data, k_timeout_t timeout) {
    timeout = kernel_no_wait_in_isr(timeout);
    kernel_lock();
    if (msgq->used_msgs > 0) {
        // Must be read before ring_read lowers the count. With 4 of 4 used, the read leaves 3 and
        // the waiting putter's message makes it 4 again.
        bool was_full = msgq->used_msgs == msgq->max_msgs;
        ring_read(msgq, data);
        if (was_full && msgq->waiters.head != nullptr) {
            // Waiters on a full queue are putters: the first one's message takes the room.
            k_thread *putter = msgq->waiters.head;
            ring_write(msgq, putter->swap_data);
            kernel_ready(putter, 0);
        }
        kernel_unlock();
        return 0;
    }
    if (timeout.ticks == 0) {
        kernel_unlock();
        return -OS_ENOMSG;
    }
    // A put fills this buffer before the wake, so nothing is left to copy after a result of 0.
    kernel_current()->swap_data = data;
    return kernel_pend(&msgq->waiters, timeout);
}

// Leaves the read position and count alone, so the same message comes out of the next get, and
// never waits.
int k_msgq_peek(k_msgq *msgq, void *data) {
    kernel_lock();
    int result = -OS_ENOMSG;
    if (msgq->used_msgs > 0) {
        memcpy(data, msgq->read_ptr, msgq->msg_size);
        result = 0;
    }
    kernel_unlock();
    return result;
}

void k_msgq_purge(k_msgq *msgq) {
    kernel_lock();
    // Tested before the count is cleared: waiters on an empty queue are getters and must go on
    // waiting.
    if (msgq->used_msgs == msgq->max_msgs) {
        kernel_unpend_all(&msgq->waiters, -OS_ENOMSG);
    }
    msgq->used_msgs = 0;
    msgq->read_ptr = msgq->write_ptr = msgq->buffer_start;
    kernel_unlock();
}

uint32_t k_msgq_num_used_get(k_msgq *msgq) {
    kernel_lock();
    uint32_t used = msgq->used_msgs;
    kernel_unlock();
    return used;
}

uint32_t k_msgq_num_free_get(k_msgq *msgq) {
    kernel_lock();
    uint32_t free_msgs = msgq->max_msgs - msgq->used_msgs;
    kernel_unlock();
    return free_msgs;
}
