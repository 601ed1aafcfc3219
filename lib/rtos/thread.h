// Threads: creation, joining, priorities and sleeping. Each simulated thread is a host thread;
// a lower priority number is more urgent (0 highest preemptible priority).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

typedef void (*k_thread_entry_t)(void *p1, void *p2, void *p3);

struct k_thread_stack_info {
    uintptr_t start; // lowest address
    size_t size;
    size_t delta; // bytes reserved at the top
};

enum k_thread_state_t : uint8_t {
    K_THREAD_UNUSED = 0,
    K_THREAD_CREATED, // waiting for its start delay
    K_THREAD_READY,
    K_THREAD_BLOCKED,
    K_THREAD_DEAD,
};

struct k_thread {
    k_thread_stack_info stack_info;
    size_t board_stack_size; // the size it was created with, in host bytes; 0 for a host-sized stack
    uintptr_t watched_reserve; // the painted top of the reserve once the thread has started (atomic access)
    int prio;
    const char *name;

    // Kernel bookkeeping.
    k_thread_state_t state;
    bool counted; // takes part in the "board is waiting" test of the fast and manual clocks
    bool foreign; // a host thread the kernel did not create
    bool woken;
    bool host_started;
    bool host_joined;
    pthread_t host;
    k_thread *wait_next;
    k_thread *wait_prev;
    k_wait_q *waiting_on;
    k_timeout_node timeout;
    int swap_result;
    void *swap_data;     // what a waker hands over (a message, a memory block)
    uint32_t wait_events; // event bits a waiter wants, then the bits that woke it
    bool wait_all;
    k_wait_q joiners;
    k_thread_entry_t entry;
    void *p1, *p2, *p3;
    int64_t last_uptime_read;
    uint32_t same_time_reads;
};

typedef k_thread *k_tid_t;

// Stacks. The host thread runs on a stack of its own: the requested size (scaled by the
// build's frame growth, LODESTONE_STACK_SCALE) is what stack_info reports, from the thread's
// entry down, with a hidden reserve below it. A stack object only carries the allocation, as
// the board's allocated stacks do.
typedef uint8_t k_thread_stack_t;
#define K_THREAD_STACK_DEFINE(sym, size) k_thread_stack_t sym[size]
#define K_THREAD_STACK_SIZEOF(sym) sizeof(sym)
k_thread_stack_t *k_thread_stack_alloc(size_t size, int flags);
int k_thread_stack_free(k_thread_stack_t *stack);

k_tid_t k_thread_create(k_thread *thread, k_thread_stack_t *stack, size_t stack_size, k_thread_entry_t entry,
                        void *p1, void *p2, void *p3, int prio, uint32_t options, k_timeout_t delay);
void k_thread_start(k_tid_t thread);
// 0 once the thread has ended; -EBUSY with no wait, -EAGAIN on timeout, -EDEADLK for itself.
int k_thread_join(k_thread *thread, k_timeout_t timeout);
// Ends the calling thread. Other threads cannot be ended from outside on the host: the call
// is refused with a diagnostic.
void k_thread_abort(k_tid_t thread);
// Simulation: wakes a thread sleeping in k_sleep.
void k_wakeup(k_tid_t thread);

k_tid_t k_current_get(void);
void k_thread_priority_set(k_tid_t thread, int prio);
int k_thread_priority_get(k_tid_t thread);
int k_thread_name_set(k_tid_t thread, const char *name);
const char *k_thread_name_get(k_tid_t thread);

// Returns the milliseconds left when woken early (never, here), else 0.
int32_t k_sleep(k_timeout_t timeout);
int32_t k_msleep(int32_t ms);
int32_t k_usleep(int32_t us);
void k_yield(void);
// Spends the given time; with a simulated clock it lets that much simulated time pass.
void k_busy_wait(uint32_t usec);

// The lowest preemptible priority of the board's configuration (15 priorities, 0..14).
#define K_LOWEST_APPLICATION_THREAD_PRIO 14
#define K_HIGHEST_APPLICATION_THREAD_PRIO 0
