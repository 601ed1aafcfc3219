// Threads. Every kernel thread is a host thread with a stack of its own: the board's size as
// its visible stack, and a hidden reserve below.

#include "lib/rtos/thread.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>

#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"
#include "lib/rtos/printk.h"
#include "lib/rtos/sim_kernel.h"
#include "lib/rtos/sim_clock.h"
#include "lib/rtos/uptime.h"

namespace {

// Runs kernel threads on host threads and keeps their records in step with the kernel's state.
// k_thread_create fills in a record, and start_host_locked launches it at once, from
// delayed_start_expired or from k_thread_start. thread_trampoline then sets up the visible stack,
// runs the entry and calls thread_finish, which marks the thread dead and releases its joiners.
// Records change state under the kernel lock, while watched_reserve is atomic so that other
// threads can measure stack overrun without it.
constexpr uint32_t stack_magic = 0x5354414bu;
// The marker needs only 4 bytes; 16 keep the returned stack as well aligned as a 16-byte aligned
// malloc block.
constexpr size_t stack_header = 16;

void thread_finish(k_thread *thread) {
    // Cleared first, so that a later sim_thread_stack_overrun returns 0 instead of reading a stack
    // that may be gone.
    __atomic_store_n(&thread->watched_reserve, 0, __ATOMIC_RELEASE); // the stack goes with the thread
    kernel_lock();
    thread->state = K_THREAD_DEAD;
    if (thread->counted) {
        kernel_running_add(-1);
    }
    kernel_unpend_all(&thread->joiners, 0);
    kernel_unlock();
}

// The top of the reserve is painted, so that a thread that runs past its board stack shows.
constexpr size_t watched_reserve = 64u << 10;
// sim_thread_stack_overrun looks for this same pattern, so both places must use one value.
constexpr uint32_t reserve_paint = 0xa5a5a5a5u;

__attribute__((no_sanitize_address)) void paint_reserve(uintptr_t below) {
    // Fills the 64 KiB just under the board stack. This memory belongs to no live object, hence
    // the switched-off address check; it exists because start_host_locked adds host_stack_reserve
    // to the host stack.
    volatile uint32_t *word = (volatile uint32_t *)(below - watched_reserve);
    for (size_t i = 0; i < watched_reserve / 4; i++) {
        word[i] = reserve_paint;
    }
}

// The board's stack starts where the thread's entry runs and ends its size below.
void take_board_stack(k_thread *thread) {
    if (thread->board_stack_size == 0) {
        return;
    }
    volatile char here = 0;
    // Rounds up to the next 16-byte boundary above this frame: an address of 4101 gives 4117, then
    // 4112.
    uintptr_t top = ((uintptr_t)&here + 16) & ~(uintptr_t)15;
    // The start is rounded down, so the reported size never falls below the requested one: top
    // 4112 less 1000 bytes is 3112, rounded to 3104, which makes the size 1008.
    thread->stack_info.start = (top - thread->board_stack_size) & ~(uintptr_t)15;
    thread->stack_info.size = top - thread->stack_info.start;
    thread->stack_info.delta = 0;
    paint_reserve(thread->stack_info.start);
    // Published only after painting; the release pairs with the acquire in
    // sim_thread_stack_overrun, so a reader that sees the address also sees the paint.
    __atomic_store_n(&thread->watched_reserve, thread->stack_info.start - watched_reserve, __ATOMIC_RELEASE);
}

void *thread_trampoline(void *arg) {
    k_thread *thread = (k_thread *)arg;
    kernel_set_current(thread);
    take_board_stack(thread);
    thread->entry(thread->p1, thread->p2, thread->p3);
    thread_finish(thread);
    return nullptr;
}

// The caller holds the kernel lock. State and running count are set before pthread_create, because
// the new thread can run at once; its thread_finish still has to wait for the lock.
void start_host_locked(k_thread *thread) {
    thread->state = K_THREAD_READY;
    if (thread->counted) {
        kernel_running_add(1);
    }
    size_t size = thread->board_stack_size ? thread->board_stack_size + host_stack_reserve : host_min_thread_stack;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size);
    int error = pthread_create(&thread->host, &attr, thread_trampoline, thread);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        printk("thread %s: no host thread (%d)\n", thread->name ? thread->name : "?", error);
        // Without a host thread the record is taken back to the same end state thread_finish
        // leaves, so joiners wake with 0 rather than hang. host_started stays false, which keeps
        // join_host from joining nothing.
        thread->state = K_THREAD_DEAD;
        if (thread->counted) {
            kernel_running_add(-1);
        }
        kernel_unpend_all(&thread->joiners, 0);
        return;
    }
    thread->host_started = true;
}

void delayed_start_expired(k_timeout_node *node) {
    k_thread *thread = KERNEL_CONTAINER_OF(node, k_thread, timeout);
    // Called with the kernel lock held, hence the locked start. The state check keeps a thread
    // that has already been started from starting twice.
    if (thread->state == K_THREAD_CREATED) {
        start_host_locked(thread);
    }
}

void join_host(k_thread *thread) {
    kernel_lock();
    // The first caller claims the join under the lock, since joining a host thread twice is
    // undefined. The blocking pthread_join itself runs with the lock released.
    bool mine = thread->host_started && !thread->host_joined && !thread->foreign;
    thread->host_joined = true;
    kernel_unlock();
    if (mine) {
        pthread_join(thread->host, nullptr);
    }
}

} // namespace

__attribute__((no_sanitize_address)) size_t sim_thread_stack_overrun(const k_thread *thread) {
    // Any thread may ask, also before the thread has set its stack up.
    const volatile uint32_t *word =
        (const volatile uint32_t *)__atomic_load_n(&thread->watched_reserve, __ATOMIC_ACQUIRE);
    if (word == nullptr) {
        return 0;
    }
    size_t untouched = 0;
    // Scans upward from the lowest address, as stacks grow down: the first changed word marks the
    // deepest reach. If 16320 of the 16384 words are intact, the overrun is 65536 - 65280 = 256
    // bytes. The result cannot exceed 64 KiB.
    while (untouched < watched_reserve / 4 && word[untouched] == reserve_paint) {
        untouched++;
    }
    return watched_reserve - untouched * 4;
}

k_thread_stack_t *k_thread_stack_alloc(size_t size, int flags) {
    (void)flags;
    uint8_t *block = (uint8_t *)malloc(stack_header + (size ? size : 1));
    if (block == nullptr) {
        return nullptr;
    }
    memcpy(block, &stack_magic, sizeof stack_magic);
    return block + stack_header;
}

int k_thread_stack_free(k_thread_stack_t *stack) {
    if (stack == nullptr) {
        return -OS_EINVAL;
    }
    // Reads the header in front of the stack, so the pointer must come from k_thread_stack_alloc.
    // The marker is wiped before the block is freed.
    uint8_t *block = stack - stack_header;
    uint32_t magic;
    memcpy(&magic, block, sizeof magic);
    if (magic != stack_magic) {
        return -OS_EINVAL;
    }
    memset(block, 0, sizeof magic);
    free(block);
    return 0;
}

k_tid_t k_thread_create(k_thread *thread, k_thread_stack_t *stack, size_t stack_size, k_thread_entry_t entry,
                        void *p1, void *p2, void *p3, int prio, uint32_t options, k_timeout_t delay) {
    (void)stack; // the host thread gets a stack of its own
    (void)options;
    *thread = k_thread{};
    thread->board_stack_size = stack_size * LODESTONE_STACK_SCALE;
    thread->prio = prio;
    thread->entry = entry;
    thread->p1 = p1;
    thread->p2 = p2;
    thread->p3 = p3;
    thread->counted = true;
    thread->last_uptime_read = -1;
    thread->state = K_THREAD_CREATED;
    // The record is complete by now, because the host thread reads entry and its arguments as soon
    // as it runs. It must not belong to a live thread, as it was just overwritten.
    kernel_lock();
    if (delay.ticks == 0) {
        start_host_locked(thread);
    } else if (delay.ticks != K_FOREVER.ticks) {
        thread->timeout.expire = delayed_start_expired;
        timeout_add(&thread->timeout, kernel_deadline(delay));
    }
    kernel_unlock();
    return thread;
}

void k_thread_start(k_tid_t thread) {
    kernel_lock();
    if (thread->state == K_THREAD_CREATED) {
        // Drops the pending delayed start, under the same lock the expiry runs with, so only one
        // of the two launches the thread.
        timeout_remove(&thread->timeout);
        start_host_locked(thread);
    }
    kernel_unlock();
}

int k_thread_join(k_thread *thread, k_timeout_t timeout) {
    if (thread == kernel_current()) {
        return -OS_EDEADLK;
    }
    kernel_lock();
    if (thread->state == K_THREAD_UNUSED) {
        kernel_unlock();
        return -OS_EINVAL;
    }
    if (thread->state == K_THREAD_DEAD) {
        kernel_unlock();
        join_host(thread);
        return 0;
    }
    timeout = kernel_no_wait_in_isr(timeout);
    if (timeout.ticks == 0) {
        kernel_unlock();
        return -OS_EBUSY;
    }
    // kernel_pend is entered with the lock held and returns with it released, unlike the early
    // exits above, which unlock themselves. After a timeout the host thread is left unjoined for a
    // later call.
    int result = kernel_pend(&thread->joiners, timeout);
    if (result == 0) {
        join_host(thread);
    }
    return result;
}

void k_thread_abort(k_tid_t thread) {
    if (thread != kernel_current() || thread->foreign) {
        printk("k_thread_abort: a thread can only end itself\n");
        return;
    }
    // Must come before pthread_exit, which does not return to thread_trampoline; nothing else
    // would mark the thread dead or wake its joiners.
    thread_finish(thread);
    pthread_exit(nullptr);
}

k_tid_t k_current_get(void) { return kernel_current(); }

void k_thread_priority_set(k_tid_t thread, int prio) {
    kernel_lock();
    thread->prio = prio;
    if (k_wait_q *queue = thread->waiting_on) {
        // Keep the queue in priority order.
        wait_q_remove(thread);
        wait_q_insert(queue, thread);
    }
    kernel_unlock();
}

int k_thread_priority_get(k_tid_t thread) {
    kernel_lock();
    int prio = thread->prio;
    kernel_unlock();
    return prio;
}

int k_thread_name_set(k_tid_t thread, const char *name) {
    if (thread == nullptr) {
        thread = kernel_current();
    }
    // Only the pointer is kept, so the string must outlive its use as the name.
    thread->name = name;
    return 0;
}

const char *k_thread_name_get(k_tid_t thread) { return thread->name; }

int32_t k_sleep(k_timeout_t timeout) {
    timeout = kernel_no_wait_in_isr(timeout);
    if (timeout.ticks == 0) {
        k_yield();
        return 0;
    }
    kernel_lock();
    int64_t deadline = kernel_deadline(timeout);
    // Pending on no queue leaves waiting_on null, which is how k_wakeup recognises a sleeper. A
    // result of 0 means it was woken before the deadline.
    int result = kernel_pend(nullptr, timeout);
    if (result == 0 && deadline >= 0) {
        // Woken early: the milliseconds that were left, rounded up.
        int64_t left = deadline - sim_clock_peek();
        // With 25 ticks of 100 us left, (25 + 9) / 10 gives 3 ms.
        return left > 0 ? (int32_t)((left + 9) / 10) : 0;
    }
    return 0;
}

int32_t k_msleep(int32_t ms) { return k_sleep(K_MSEC(ms)); }
// The remainder is whole milliseconds scaled up, so 3 ticks left (300 us) are reported as 1000.
int32_t k_usleep(int32_t us) { return k_sleep(K_USEC(us)) * 1000; }

void k_wakeup(k_tid_t thread) {
    kernel_lock();
    // Threads waiting on an object have waiting_on set and are left alone, since a result of 0
    // would tell them that they got what they waited for.
    if (thread->state == K_THREAD_BLOCKED && thread->waiting_on == nullptr) {
        kernel_ready(thread, 0);
    }
    kernel_unlock();
}

void k_yield(void) { sched_yield(); }

void k_busy_wait(uint32_t usec) {
    if (sim_clock_mode() != SIM_CLOCK_REAL) {
        // Simulated time only passes when the board lets it.
        k_sleep(K_USEC(usec));
        return;
    }
    // Rounds up to whole ticks: 250 us become 3.
    k_ticks_t end = sim_clock_peek() + ((int64_t)usec + 99) / 100;
    while (sim_clock_peek() < end) {
        sched_yield();
    }
}
