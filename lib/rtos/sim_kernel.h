// Starting the simulated kernel: devices are initialised, then the main thread runs the
// firmware's entry on a stack of known size.
#pragma once

#include <cstddef>

#include "lib/rtos/thread.h"

struct sim_kernel_config {
    size_t main_stack_size; // the board's bytes; 0 for a host-sized stack
    int main_priority;      // the main thread's priority before the firmware sets its own
};

// Runs entry on the kernel's main thread and returns its result once it returns.
int sim_kernel_run(const sim_kernel_config *config, int (*entry)(void));
// The main thread (null before sim_kernel_run).
k_thread *sim_kernel_main_thread(void);
// Bytes a thread created with a stack size has used below its board stack (0 when it never
// ran past it; counted up to the first 64 KiB of the hidden reserve).
size_t sim_thread_stack_overrun(const k_thread *thread);
