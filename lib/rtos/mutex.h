// Mutexes that their owner may take again; each take needs its own unlock.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

struct k_mutex {
    k_thread *owner;
    uint32_t lock_count;
    k_wait_q waiters;
};

#define K_MUTEX_DEFINE(name) k_mutex name = {nullptr, 0, {nullptr}}

int k_mutex_init(k_mutex *mutex);
// 0, -EBUSY without waiting, -EAGAIN on timeout, -EPERM in interrupt context.
int k_mutex_lock(k_mutex *mutex, k_timeout_t timeout);
// 0; -EINVAL when not locked; -EPERM when the caller is not the owner (nothing changes).
int k_mutex_unlock(k_mutex *mutex);
