// Mutexes with an owner that may take them again. Ownership passes straight to the first
// waiter, so a waiting thread cannot be overtaken.

#include "lib/rtos/mutex.h"

#include "lib/rtos/irq.h"
#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"

// Tracks an owner and a count of its takes. The last unlock assigns both to the first waiter
// before waking it, so the mutex is never free in between. Interrupt handlers are refused, having
// no thread of their own to be the owner.
int k_mutex_init(k_mutex *mutex) {
    *mutex = k_mutex{};
    return 0;
}

int k_mutex_lock(k_mutex *mutex, k_timeout_t timeout) {
    if (k_is_in_isr()) {
        return -OS_EPERM;
    }
    k_thread *self = kernel_current();
    kernel_lock();
    if (mutex->lock_count == 0 || mutex->owner == self) {
        mutex->owner = self;
        mutex->lock_count++;
        kernel_unlock();
        return 0;
    }
    if (timeout.ticks == 0) {
        kernel_unlock();
        return -OS_EBUSY;
    }
    // A result of 0 means k_mutex_unlock has already made this thread the owner with a count of 1.
    return kernel_pend(&mutex->waiters, timeout);
}

int k_mutex_unlock(k_mutex *mutex) {
    if (k_is_in_isr()) {
        return -OS_EPERM;
    }
    k_thread *self = kernel_current();
    kernel_lock();
    if (mutex->lock_count == 0) {
        kernel_unlock();
        return -OS_EINVAL;
    }
    if (mutex->owner != self) {
        kernel_unlock();
        return -OS_EPERM;
    }
    // After two locks, the first unlock goes from 2 to 1 and keeps ownership.
    if (--mutex->lock_count == 0) {
        k_thread *next = mutex->waiters.head;
        mutex->owner = next;
        if (next != nullptr) {
            mutex->lock_count = 1;
            kernel_ready(next, 0);
        }
    }
    kernel_unlock();
    return 0;
}
