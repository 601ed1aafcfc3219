// The bookkeeping that kernel objects embed: queues of waiting threads and timeout records.
// Objects are plain data so that they can be defined statically (zero-filled is valid).
#pragma once

#include <cstdint>

struct k_thread;

// Threads waiting on one object, highest priority (lowest number) first, FIFO among equals.
struct k_wait_q {
    k_thread *head;
};

// An entry in the kernel's deadline list.
struct k_timeout_node {
    k_timeout_node *next;
    k_timeout_node *prev;
    int64_t deadline; // uptime tick
    void (*expire)(k_timeout_node *node); // called with the kernel lock held
    bool queued;
};
