// Counting semaphores.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

struct k_sem {
    unsigned int count;
    unsigned int limit;
    k_wait_q waiters;
};

#define K_SEM_MAX_LIMIT 0xffffffffu
#define K_SEM_DEFINE(name, initial, max) k_sem name = {(initial), (max), {nullptr}}

// -EINVAL when the limit is 0 or below the initial count.
int k_sem_init(k_sem *sem, unsigned int initial_count, unsigned int limit);
// 0, -EBUSY without waiting, -EAGAIN on timeout.
int k_sem_take(k_sem *sem, k_timeout_t timeout);
void k_sem_give(k_sem *sem);
// Count to 0; waiters return -EAGAIN.
void k_sem_reset(k_sem *sem);
unsigned int k_sem_count_get(k_sem *sem);
