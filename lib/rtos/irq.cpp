// Interrupt masking and interrupt context. One host lock stands for the single core: interrupt
// handlers hold it while they run, and masking (or locking the scheduler) takes it too.

#include "lib/rtos/irq.h"

#include <pthread.h>

#include "lib/rtos/kernel_private.h"

namespace {

pthread_mutex_t cpu_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t cpu_cond = PTHREAD_COND_INITIALIZER;
k_thread *cpu_owner = nullptr;
int cpu_depth = 0;
thread_local int isr_depth = 0;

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

void cpu_release(k_thread *self) {
    pthread_mutex_lock(&cpu_mutex);
    if (cpu_owner == self && --cpu_depth == 0) {
        cpu_owner = nullptr;
        pthread_cond_broadcast(&cpu_cond);
    }
    pthread_mutex_unlock(&cpu_mutex);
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
