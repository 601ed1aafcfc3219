// Reboot requests and the RAM a warm reboot leaves alone.

#include "lib/rtos/reboot.h"

#include <unistd.h>

#include <atomic>

#include "lib/rtos/printk.h"

namespace {
// Passes a reboot request to the installed handler. The pointer is atomic, so one thread can
// install a handler while another reboots.
std::atomic<sim_reboot_handler_t> reboot_handler{nullptr};
uint32_t noinit_ram[SIM_NOINIT_WORDS];
} // namespace

void sys_reboot(int type) {
    sim_reboot_handler_t handler = reboot_handler.load();
    if (handler != nullptr) {
        // If the handler comes back, control still reaches the exit below, so sys_reboot does not
        // return.
        handler(type);
    }
    printk("reboot (%s) with nothing to carry it out: stopping\n", type == SYS_REBOOT_COLD ? "cold" : "warm");
    _exit(70);
}

void sim_set_reboot_handler(sim_reboot_handler_t handler) { reboot_handler.store(handler); }

uint32_t *sim_noinit_ram(void) { return noinit_ram; }
