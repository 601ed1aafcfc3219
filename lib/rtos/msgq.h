// Message queues of fixed-size messages in a caller's ring buffer; usable from interrupts
// (without waiting).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

struct k_msgq {
    char *buffer_start;
    char *buffer_end;
    char *read_ptr;
    char *write_ptr;
    size_t msg_size;
    uint32_t max_msgs;
    uint32_t used_msgs;
    k_wait_q waiters; // putters while full, getters while empty: never both at once
};

#define K_MSGQ_DEFINE(name, msg_size, max_msgs, align)                                             \
    alignas(align) static char name##_buffer[(msg_size) * (max_msgs)];                            \
    k_msgq name = {name##_buffer, name##_buffer + (msg_size) * (max_msgs), name##_buffer, name##_buffer, \
                   (msg_size), (max_msgs), 0, {nullptr}}

void k_msgq_init(k_msgq *msgq, char *buffer, size_t msg_size, uint32_t max_msgs);
// 0; -ENOMSG when full (or empty, for get) without waiting or when purged; -EAGAIN on timeout.
int k_msgq_put(k_msgq *msgq, const void *data, k_timeout_t timeout);
int k_msgq_get(k_msgq *msgq, void *data, k_timeout_t timeout);
int k_msgq_peek(k_msgq *msgq, void *data);
// Drops every message; waiting putters return -ENOMSG.
void k_msgq_purge(k_msgq *msgq);
uint32_t k_msgq_num_used_get(k_msgq *msgq);
uint32_t k_msgq_num_free_get(k_msgq *msgq);
