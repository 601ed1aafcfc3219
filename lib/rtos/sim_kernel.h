// Starting the simulated kernel: devices are initialised, then the main thread runs the
// firmware's entry on a stack of known size.
#pragma once

#include <cstddef>

#include "lib/rtos/thread.h"

struct sim_kernel_config {
    size_t main_stack_size; // host bytes; 0 for the default
    int main_priority;      // the main thread's priority before the firmware sets its own
};

// Runs entry on the kernel's main thread and returns its result once it returns.
int sim_kernel_run(const sim_kernel_config *config, int (*entry)(void));
// The main thread (null before sim_kernel_run).
k_thread *sim_kernel_main_thread(void);
