// What the kernel's own files share: the kernel lock, waiting and waking, the deadline list,
// the clock and the count of running board threads. Not for users of the kernel.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "lib/rtos/thread.h"
#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

// Host stacks. A thread created with a size gets a stack of that many board bytes (times the
// build's frame growth) as its visible stack, and below it a reserve that nothing counts on,
// so code that runs past the board's stack is caught by its own checks instead of crashing
// the host. A thread created without a size gets a host-sized stack.
#ifdef LODESTONE_SANITIZE
constexpr size_t host_min_thread_stack = 4u << 20;
constexpr size_t host_stack_reserve = 4u << 20;
#else
constexpr size_t host_min_thread_stack = 256u << 10;
constexpr size_t host_stack_reserve = 256u << 10;
#endif

#define KERNEL_CONTAINER_OF(ptr, type, member) ((type *)((char *)(ptr) - offsetof(type, member)))

// One lock guards every kernel object, the deadline list and the clock. Waiters sleep on one
// condition and recheck their own flag; the clock and the settle waiters sleep on another.
extern pthread_mutex_t kernel_mutex;
extern pthread_cond_t kernel_wake_cond;
extern pthread_cond_t kernel_state_cond;

void kernel_lock(void);
void kernel_unlock(void);

// The calling host thread's record; host threads the kernel did not create get one on first use.
k_thread *kernel_current(void);
void kernel_set_current(k_thread *thread);

// --- With the kernel lock held ---

void wait_q_insert(k_wait_q *queue, k_thread *thread);
void wait_q_remove(k_thread *thread);

// Makes a waiting thread run again with the given result.
void kernel_ready(k_thread *thread, int result);
k_thread *kernel_unpend_first(k_wait_q *queue, int result);
void kernel_unpend_all(k_wait_q *queue, int result);
// Blocks the caller on queue (may be null) until woken or the timeout passes (-EAGAIN).
// Called with the lock held; returns with it released. The caller's CPU lock is given up
// while it waits.
int kernel_pend(k_wait_q *queue, k_timeout_t timeout);
// Interrupt handlers never wait.
k_timeout_t kernel_no_wait_in_isr(k_timeout_t timeout);

// Absolute deadline of a timeout (-1: never). K_NO_WAIT gives now.
int64_t kernel_deadline(k_timeout_t timeout);
void timeout_add(k_timeout_node *node, int64_t deadline);
void timeout_remove(k_timeout_node *node);
int64_t timeout_earliest(void); // -1: none
bool timeout_several_due(int64_t now); // the two earliest are due
// Removes and returns the first node due at now, or null.
k_timeout_node *timeout_pop_due(int64_t now);

// Board threads that are not waiting, plus interrupts being delivered.
void kernel_running_add(int delta);
int kernel_running(void);

int64_t clock_now_locked(void);
// Fast clock, the calling board thread (still counted as running) about to wait until deadline:
// when nothing else runs and nothing comes earlier, moves the clock there and returns true
// (the wait is over at once).
bool clock_fast_forward_locked(int64_t deadline);
// Starts the thread that delivers deadlines, once.
void clock_thread_ensure_started(void);

// Timer expiries the clock has taken from the deadline list and not yet delivered.
bool timer_has_pending(void);
// Delivers them in interrupt context; called without the kernel lock.
void timer_deliver_pending(void);

// --- CPU lock (irq.cpp), taken by interrupt handlers and by masking ---

// Gives up all of the caller's holds on the CPU lock and returns how many it had.
int cpu_lock_release_all(k_thread *self);
void cpu_lock_restore(k_thread *self, int depth);
// Interrupt context on the calling host thread: waits while interrupts are masked.
void isr_enter(k_thread *self);
void isr_exit(k_thread *self);
