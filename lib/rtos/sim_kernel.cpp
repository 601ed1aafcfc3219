// The kernel's start: device initialisation and the main thread.

#include "lib/rtos/sim_kernel.h"

#include "lib/rtos/device.h"
#include "lib/rtos/kernel_private.h"

namespace {

// Hands the firmware's entry to a statically kept main thread, which initialises the devices first
// and leaves the entry's result in main_result for the caller that joins it.
k_thread main_thread;
bool main_started = false;
int main_result = 0;

void main_thread_entry(void *entry, void *, void *) {
    device_init_all();
    main_result = ((int (*)(void))entry)();
}

} // namespace

int sim_kernel_run(const sim_kernel_config *config, int (*entry)(void)) {
    k_thread_create(&main_thread, nullptr, config->main_stack_size, main_thread_entry, (void *)entry, nullptr, nullptr,
                    config->main_priority, 0, K_NO_WAIT);
    k_thread_name_set(&main_thread, "main");
    main_started = true;
    // main_result is read only after the join, because the main thread writes it last.
    k_thread_join(&main_thread, K_FOREVER);
    return main_result;
}

k_thread *sim_kernel_main_thread(void) { return main_started ? &main_thread : nullptr; }
