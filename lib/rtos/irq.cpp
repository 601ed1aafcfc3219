// Interrupt masking and interrupt context. One host lock stands for the single core: interrupt
// handlers hold it while they run, and masking (or locking the scheduler) takes it too.

#include "lib/rtos/irq.h"

#include <pthread.h>

#include "lib/rtos/kernel_private.h"
#include "lib/rtos/sim_host.h"

namespace {

pthread_mutex_t cpu_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t cpu_cond = PTHREAD_COND_INITIALIZER;
k_thread *cpu_owner = nullptr;
int cpu_depth = 0;
thread_local int isr_depth = 0;

// Interrupts raised while the CPU could not take them (masked by the raiser, or raised from
// a handler), in the order raised; each counts as running until it has been handled.
struct pending_isr_t {
    void (*handler)(void *arg);
    void *arg;
};
constexpr int max_pending = 64;
pending_isr_t pending[max_pending];
int pending_count = 0;
bool deliverer_started = false;

void running_add(int delta) {
    kernel_lock();
    kernel_running_add(delta);
    kernel_unlock();
}

pending_isr_t pop_pending_locked() {
    pending_isr_t first = pending[0];
    for (int i = 1; i < pending_count; i++) {
        pending[i - 1] = pending[i];
    }
    pending_count--;
    return first;
}

// Runs one pended handler in interrupt context; the caller owns the CPU at depth 1.
void deliver(pending_isr_t isr) {
    ++isr_depth;
    isr.handler(isr.arg);
    --isr_depth;
    running_add(-1);
}

// A thread that blocks with interrupts masked gives the CPU up without unmasking; what was
// pended meanwhile is taken here once nobody holds the CPU.
void *deliverer_main(void *) {
    k_thread *self = kernel_current();
    pthread_mutex_lock(&cpu_mutex);
    for (;;) {
        while (cpu_owner != nullptr || pending_count == 0) {
            pthread_cond_wait(&cpu_cond, &cpu_mutex);
        }
        cpu_owner = self;
        cpu_depth = 1;
        pending_isr_t isr = pop_pending_locked();
        pthread_mutex_unlock(&cpu_mutex);
        deliver(isr);
        pthread_mutex_lock(&cpu_mutex);
        cpu_owner = nullptr;
        cpu_depth = 0;
        pthread_cond_broadcast(&cpu_cond);
    }
    return nullptr;
}

int cpu_acquire(k_thread *self) {
    pthread_mutex_lock(&cpu_mutex);
    int prior = 0;
    if (cpu_owner == self) {
        prior = cpu_depth++;
    } else {
        while (cpu_owner != nullptr) {
            pthread_cond_wait(&cpu_cond, &cpu_mutex);
        }
        cpu_owner = self;
        cpu_depth = 1;
    }
    pthread_mutex_unlock(&cpu_mutex);
    return prior;
}

// The last release takes the interrupts pended meanwhile before giving the CPU up, as a core
// takes them the moment it unmasks or leaves a handler.
void cpu_release(k_thread *self) {
    for (;;) {
        pthread_mutex_lock(&cpu_mutex);
        if (cpu_owner != self) {
            pthread_mutex_unlock(&cpu_mutex);
            return;
        }
        if (cpu_depth > 1 || pending_count == 0) {
            if (--cpu_depth == 0) {
                cpu_owner = nullptr;
                pthread_cond_broadcast(&cpu_cond);
            }
            pthread_mutex_unlock(&cpu_mutex);
            return;
        }
        pending_isr_t isr = pop_pending_locked();
        pthread_mutex_unlock(&cpu_mutex);
        deliver(isr);
    }
}

} // namespace

int cpu_lock_release_all(k_thread *self) {
    pthread_mutex_lock(&cpu_mutex);
    int held = 0;
    if (cpu_owner == self) {
        held = cpu_depth;
        cpu_owner = nullptr;
        cpu_depth = 0;
        pthread_cond_broadcast(&cpu_cond);
    }
    pthread_mutex_unlock(&cpu_mutex);
    return held;
}

void cpu_lock_restore(k_thread *self, int depth) {
    if (depth == 0) {
        return;
    }
    pthread_mutex_lock(&cpu_mutex);
    while (cpu_owner != nullptr) {
        pthread_cond_wait(&cpu_cond, &cpu_mutex);
    }
    cpu_owner = self;
    cpu_depth = depth;
    pthread_mutex_unlock(&cpu_mutex);
}

unsigned int irq_lock(void) { return (unsigned int)cpu_acquire(kernel_current()); }

void irq_unlock(unsigned int key) {
    (void)key; // masks nest, so each unlock undoes one lock
    cpu_release(kernel_current());
}

void k_sched_lock(void) {
    if (!k_is_in_isr()) {
        cpu_acquire(kernel_current());
    }
}

void k_sched_unlock(void) {
    if (!k_is_in_isr()) {
        cpu_release(kernel_current());
    }
}

bool k_is_in_isr(void) { return isr_depth > 0; }

bool sim_irq_held(void) {
    k_thread *self = kernel_current();
    pthread_mutex_lock(&cpu_mutex);
    bool held = cpu_owner == self;
    pthread_mutex_unlock(&cpu_mutex);
    return held;
}

void isr_enter(k_thread *self) {
    cpu_acquire(self);
    ++isr_depth;
}

void isr_exit(k_thread *self) {
    --isr_depth;
    cpu_release(self);
}

void sim_isr_raise(void (*handler)(void *arg), void *arg) {
    k_thread *self = kernel_current();
    running_add(1); // before it is queued, so the clock never sees it as handled
    pthread_mutex_lock(&cpu_mutex);
    bool defer = cpu_owner == self;
    bool added = false;
    if (defer) {
        // An interrupt already pending covers this one too, as a pending flag does.
        bool already = false;
        for (int i = 0; i < pending_count; i++) {
            already = already || (pending[i].handler == handler && pending[i].arg == arg);
        }
        if (!already && pending_count < max_pending) {
            pending[pending_count++] = pending_isr_t{handler, arg};
            added = true;
        }
        if (added && !deliverer_started) {
            deliverer_started = true;
            sim_start_host_thread(deliverer_main, nullptr);
        }
    }
    pthread_mutex_unlock(&cpu_mutex);
    if (!added) {
        running_add(-1);
    }
    if (!defer) {
        sim_isr_run(handler, arg);
    }
}

void sim_isr_run(void (*handler)(void *arg), void *arg) {
    k_thread *self = kernel_current();
    // A pending interrupt keeps the board busy, so the clock does not jump past it.
    kernel_lock();
    kernel_running_add(1);
    kernel_unlock();
    isr_enter(self);
    handler(arg);
    isr_exit(self);
    kernel_lock();
    kernel_running_add(-1);
    kernel_unlock();
}
