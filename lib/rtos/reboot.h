// Rebooting the board, and the RAM that a warm reboot leaves alone.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    SYS_REBOOT_WARM = 0,
    SYS_REBOOT_COLD = 1,
};

[[noreturn]] void sys_reboot(int type);

// Simulation: who carries out a reboot (the host program re-executes itself; tests record
// it). The handler must not return. Without one, the process ends.
typedef void (*sim_reboot_handler_t)(int type);
void sim_set_reboot_handler(sim_reboot_handler_t handler);

// Simulation: RAM that start-up code does not clear. Its content after power-on is whatever
// the simulation puts there.
#define SIM_NOINIT_WORDS 16
uint32_t *sim_noinit_ram(void);
