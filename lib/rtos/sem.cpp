// Counting semaphores.

#include "lib/rtos/sem.h"

#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"

// Hands out units under the kernel lock: a take uses a counted unit or queues on waiters, a give
// wakes a waiter before it counts anything, and a reset fails those still queued.
int k_sem_init(k_sem *sem, unsigned int initial_count, unsigned int limit) {
    if (limit == 0 || initial_count > limit) {
        return -OS_EINVAL;
    }
    *sem = k_sem{initial_count, limit, {nullptr}};
    return 0;
}

int k_sem_take(k_sem *sem, k_timeout_t timeout) {
    timeout = kernel_no_wait_in_isr(timeout);
    kernel_lock();
    if (sem->count > 0) {
        sem->count--;
        kernel_unlock();
        return 0;
    }
    if (timeout.ticks == 0) {
        kernel_unlock();
        return -OS_EBUSY;
    }
    // kernel_pend is entered with the lock held and releases it, hence no unlock here.
    return kernel_pend(&sem->waiters, timeout);
}

void k_sem_give(k_sem *sem) {
    kernel_lock();
    // A woken waiter gets the unit directly, so count stays put. With no waiter, a give at the
    // limit is dropped.
    if (kernel_unpend_first(&sem->waiters, 0) == nullptr && sem->count < sem->limit) {
        sem->count++;
    }
    kernel_unlock();
}

void k_sem_reset(k_sem *sem) {
    kernel_lock();
    sem->count = 0;
    kernel_unpend_all(&sem->waiters, -OS_EAGAIN);
    kernel_unlock();
}

unsigned int k_sem_count_get(k_sem *sem) {
    kernel_lock();
    unsigned int count = sem->count;
    kernel_unlock();
    return count;
}
