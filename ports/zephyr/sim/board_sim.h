// The simulated board's host program: command line, boot, resets and power.
//
// A warm reset re-executes the program (fresh statics, as on a real reset) and carries over
// what the board keeps: the RAM that start-up leaves alone (the saved word), the reset cause,
// the board time, the button, the event log and the control channel with any clock advance
// in progress. A power cycle does the same but fills that RAM anew; power-off ends the program.
#pragma once

#include <cstdint>

#include "lib/rtos/sim_registry.h"

// A command-line option; any file may add its own.
struct sim_option_t {
    const char *name;       // "--clock"
    const char *value_name; // "MODE"; null for a flag
    bool (*apply)(const char *value); // value is null for a flag; false: a bad value
    const char *help;
};

#define SIM_OPTION_DEFINE(sym, name, value_name, apply, help)                                      \
    static const sim_option_t sym = {(name), (value_name), (apply), (help)};                       \
    SIM_REGISTRY_ADD(lodestone_options, sim_option_t, sym)

enum sim_reset_kind_t : uint8_t {
    SIM_RESET_PIN = 0,  // the reset button
    SIM_RESET_SOFTWARE, // the firmware's warm reboot
    SIM_RESET_WATCHDOG,
    SIM_RESET_BROWNOUT,
    SIM_RESET_POWER, // a power cycle
};

// Boots the board and runs it until it is powered off; returns the exit status.
int sim_board_main(int argc, char **argv, int (*firmware_main)(void));
[[noreturn]] void sim_board_reset(sim_reset_kind_t kind);
[[noreturn]] void sim_board_power_off(int exit_status);
// Boots since the board was first powered (1 at power-up), counting every reset.
int sim_board_boot_count(void);
const char *sim_reset_kind_name(sim_reset_kind_t kind);
bool sim_reset_kind_parse(const char *name, sim_reset_kind_t *kind);
// Reports (standard error, OS log, a stack_overflow event) when the main thread has run past
// the board's stack since the last report: on the board that would have crashed it.
void sim_board_check_stack(void);
