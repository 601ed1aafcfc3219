// The simulated board's host program: command line, boot, resets and power.
//
// A warm reset re-executes the program (fresh statics, as on a real reset) and carries over
// what the board keeps: the RAM that start-up leaves alone (the saved word), the reset cause,
// the board time, the button, the event log and the control channel with any clock advance
// in progress. A power cycle does the same but fills that RAM anew; power-off ends the program.
#pragma once

#include <cstddef>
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

// What a piece of the host program does at each stage of a boot; any member may be null.
// Hooks run in the order of their order numbers (lower first).
struct sim_board_hook_t {
    int order;
    const char *carry_key; // the key of the text it carries over a reset, or null
    // Every boot, after the options: false ends the program with status 2 (it said why).
    bool (*configure)(void);
    // The first boot only (power-up): false ends the program with status 2.
    bool (*power_up)(void);
    // Before a reset: what the next boot gets back, a text without spaces.
    void (*carry)(char *out, size_t size);
    // After a reset, with the carried text ("" when there was none): false ends with status 2.
    bool (*resume)(const char *text);
    // Every boot, before the board's kernel starts.
    void (*start)(void);
};

#define SIM_BOARD_HOOK_DEFINE(sym, ...)                                                            \
    static const sim_board_hook_t sym = {__VA_ARGS__};                                             \
    SIM_REGISTRY_ADD(lodestone_board_hooks, sim_board_hook_t, sym)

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
// The user button (BUTTON, on pin P0_23): pressed, it pulls its pin low.
bool sim_board_button_pressed(void);
void sim_board_set_button(bool pressed);
// Where the event log goes unless --events says: the wiring file may name it.
void sim_board_set_default_events_path(const char *path);
const char *sim_reset_kind_name(sim_reset_kind_t kind);
bool sim_reset_kind_parse(const char *name, sim_reset_kind_t *kind);
// Reports (standard error, OS log, a stack_overflow event) when the main thread has run past
// the board's stack since the last report: on the board that would have crashed it.
void sim_board_check_stack(void);
