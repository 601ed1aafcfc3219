// The kernel's core: its lock, thread records, wait queues, blocking and waking, and the
// deadline list.

#include <pthread.h>
#include <sched.h>

#include <cstdlib>

#include "lib/rtos/irq.h"
#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"

// Blocks and wakes threads under one mutex. A waiting thread joins a priority-ordered queue, a
// deadline-ordered list or both, then sleeps until kernel_ready takes it off both and sets its
// woken flag; an unpend and an expired deadline both end there, so the first to arrive decides the
// result. Sleepers share kernel_wake_cond, hence the broadcasts and the recheck of each thread's
// own flag. kernel_state_cond announces a new earliest deadline or a running count of zero. The
// queue, deadline and count functions take no lock themselves and rely on the caller holding it.
pthread_mutex_t kernel_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t kernel_wake_cond = PTHREAD_COND_INITIALIZER;
pthread_cond_t kernel_state_cond = PTHREAD_COND_INITIALIZER;

namespace {

thread_local k_thread *current_thread = nullptr;
pthread_once_t foreign_key_once = PTHREAD_ONCE_INIT;
pthread_key_t foreign_key;

k_timeout_node *timeouts_head = nullptr;
int running_count = 0;

void free_foreign_record(void *record) { free(record); }
// The key's destructor frees a foreign thread's record when that host thread exits.
void make_foreign_key() { pthread_key_create(&foreign_key, free_foreign_record); }

void read_own_stack(k_thread_stack_info *info) {
    pthread_attr_t attr;
    void *addr = nullptr;
    size_t size = 0;
    // If the attributes cannot be read, start and size stay zero.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
    }
    info->start = (uintptr_t)addr;
    info->size = size;
    info->delta = 0;
}

} // namespace

void kernel_lock(void) { pthread_mutex_lock(&kernel_mutex); }
void kernel_unlock(void) { pthread_mutex_unlock(&kernel_mutex); }

// Must run on the thread being registered: both the thread-local pointer and the stack bounds are
// those of the calling host thread.
void kernel_set_current(k_thread *thread) {
    current_thread = thread;
    read_own_stack(&thread->stack_info);
}

k_thread *kernel_current(void) {
    if (current_thread == nullptr) {
        // A host thread that the kernel did not create: it may call the kernel (a test, a
        // simulated device) but does not count as a board thread.
        pthread_once(&foreign_key_once, make_foreign_key);
        // Zeroed memory leaves counted false, so waits by this thread neither change the running
        // count nor fast-forward the clock.
        k_thread *record = (k_thread *)calloc(1, sizeof(k_thread));
        if (record == nullptr) {
            abort();
        }
        record->foreign = true;
        record->state = K_THREAD_READY;
        record->prio = K_HIGHEST_APPLICATION_THREAD_PRIO;
        record->name = "host";
        record->host = pthread_self();
        record->host_started = true;
        record->last_uptime_read = -1;
        pthread_setspecific(foreign_key, record);
        kernel_set_current(record);
    }
    return current_thread;
}

void wait_q_insert(k_wait_q *queue, k_thread *thread) {
    k_thread *prev = nullptr;
    k_thread *at = queue->head;
    // Lower numbers come first and equals keep arrival order: with 2, 5, 5 queued, a new 5 goes
    // last and a new 3 goes right after the 2.
    while (at != nullptr && at->prio <= thread->prio) {
        prev = at;
        at = at->wait_next;
    }
    thread->wait_prev = prev;
    thread->wait_next = at;
    if (prev == nullptr) {
        queue->head = thread;
    } else {
        prev->wait_next = thread;
    }
    if (at != nullptr) {
        at->wait_prev = thread;
    }
    thread->waiting_on = queue;
}

void wait_q_remove(k_thread *thread) {
    k_wait_q *queue = thread->waiting_on;
    if (queue == nullptr) {
        return;
    }
    if (thread->wait_prev == nullptr) {
        queue->head = thread->wait_next;
    } else {
        thread->wait_prev->wait_next = thread->wait_next;
    }
    if (thread->wait_next != nullptr) {
        thread->wait_next->wait_prev = thread->wait_prev;
    }
    thread->wait_next = thread->wait_prev = nullptr;
    thread->waiting_on = nullptr;
}

void kernel_ready(k_thread *thread, int result) {
    // A thread already woken is left alone, so a late timeout cannot overwrite the result of an
    // earlier wake.
    if (thread->state != K_THREAD_BLOCKED) {
        return;
    }
    wait_q_remove(thread);
    timeout_remove(&thread->timeout);
    thread->swap_result = result;
    thread->woken = true;
    thread->state = K_THREAD_READY;
    // The waker counts the thread as running before it gets host time, so the count cannot touch
    // zero between the wake and the thread resuming.
    if (thread->counted) {
        kernel_running_add(1);
    }
    pthread_cond_broadcast(&kernel_wake_cond);
}

k_thread *kernel_unpend_first(k_wait_q *queue, int result) {
    k_thread *first = queue->head;
    if (first != nullptr) {
        kernel_ready(first, result);
    }
    return first;
}

void kernel_unpend_all(k_wait_q *queue, int result) {
    // Ends because kernel_ready unlinks the head each time, which holds only while every queued
    // thread is in the blocked state.
    while (queue->head != nullptr) {
        kernel_ready(queue->head, result);
    }
}

namespace {
void pend_timeout_expired(k_timeout_node *node) {
    kernel_ready(KERNEL_CONTAINER_OF(node, k_thread, timeout), -OS_EAGAIN);
}
} // namespace

int kernel_pend(k_wait_q *queue, k_timeout_t timeout) {
    k_thread *self = kernel_current();
    int64_t deadline = kernel_deadline(timeout);
    if (queue != nullptr) {
        wait_q_insert(queue, self);
    }
    self->woken = false;
    self->swap_result = -OS_EAGAIN;
    self->same_time_reads = 0;
    self->state = K_THREAD_BLOCKED;
    if (deadline >= 0) {
        self->timeout.expire = pend_timeout_expired;
        timeout_add(&self->timeout, deadline);
    }
    // The fast clock would jump straight to this deadline: take the jump here rather than
    // through the clock's thread, which costs two host thread switches per wait.
    if (self->counted && deadline >= 0 && clock_fast_forward_locked(deadline)) {
        // The wait has timed out without sleeping, so both insertions are undone; the running
        // count and the CPU lock were not touched yet.
        wait_q_remove(self);
        timeout_remove(&self->timeout);
        self->state = K_THREAD_READY;
        kernel_unlock();
        sched_yield(); // a thread waiting for the kernel lock gets its turn
        return -OS_EAGAIN;
    }
    if (self->counted) {
        kernel_running_add(-1);
    }
    int held = cpu_lock_release_all(self);
    while (!self->woken) {
        pthread_cond_wait(&kernel_wake_cond, &kernel_mutex);
    }
    int result = self->swap_result;
    // Released before the CPU lock is retaken: the CPU's holder may need the kernel lock to
    // finish, and waiting for it with this one held would deadlock.
    kernel_unlock();
    cpu_lock_restore(self, held);
    return result;
}

k_timeout_t kernel_no_wait_in_isr(k_timeout_t timeout) { return k_is_in_isr() ? K_NO_WAIT : timeout; }

int64_t kernel_deadline(k_timeout_t timeout) {
    if (timeout.ticks == K_FOREVER.ticks) {
        return -1;
    }
    if (timeout.ticks <= -2) {
        // Values from -2 down encode an absolute time: -2 gives 0 and -102 gives 100.
        return -2 - timeout.ticks;
    }
    return clock_now_locked() + timeout.ticks;
}

void timeout_add(k_timeout_node *node, int64_t deadline) {
    // Adding a node that is already queued moves it to the new deadline instead of linking it
    // twice.
    timeout_remove(node);
    node->deadline = deadline;
    k_timeout_node *prev = nullptr;
    k_timeout_node *at = timeouts_head;
    while (at != nullptr && at->deadline <= deadline) {
        prev = at;
        at = at->next;
    }
    node->prev = prev;
    node->next = at;
    if (prev == nullptr) {
        timeouts_head = node;
    } else {
        prev->next = node;
    }
    if (at != nullptr) {
        at->prev = node;
    }
    node->queued = true;
    clock_thread_ensure_started();
    if (prev == nullptr) {
        // A new earliest deadline: the clock must look again.
        pthread_cond_broadcast(&kernel_state_cond);
    }
}

void timeout_remove(k_timeout_node *node) {
    // Makes removal harmless for a node that is not queued, as when kernel_ready wakes a thread
    // that waits without a deadline.
    if (!node->queued) {
        return;
    }
    if (node->prev == nullptr) {
        timeouts_head = node->next;
    } else {
        node->prev->next = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    }
    node->next = node->prev = nullptr;
    node->queued = false;
}

int64_t timeout_earliest(void) { return timeouts_head == nullptr ? -1 : timeouts_head->deadline; }

bool timeout_several_due(int64_t now) {
    // The list is sorted, so checking the second node is enough: with deadlines 10 and 20 this is
    // false at 15 and true at 20.
    return timeouts_head != nullptr && timeouts_head->next != nullptr && timeouts_head->next->deadline <= now;
}

k_timeout_node *timeout_pop_due(int64_t now) {
    k_timeout_node *first = timeouts_head;
    if (first == nullptr || first->deadline > now) {
        return nullptr;
    }
    // Unlinked before it is returned, so the caller may add the node again.
    timeout_remove(first);
    return first;
}

void kernel_running_add(int delta) {
    running_count += delta;
    if (running_count == 0) {
        pthread_cond_broadcast(&kernel_state_cond);
    }
}

int kernel_running(void) { return running_count; }
