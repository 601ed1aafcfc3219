// The control channel: a line protocol through which tests and scripts drive the simulated
// board (buttons, resets, power, the clock, and the simulated hardware). Each request is one
// line of words; the answer is one line, "ok" or "err", a space and a text. Commands come from
// a registry, so any file may add its own.
#pragma once

#include <cstddef>

#include "lib/rtos/sim_registry.h"
#include "lib/rtos/timeout.h"

struct sim_reply_t {
    char text[4000];
    size_t length;
};

void sim_reply_printf(sim_reply_t *reply, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Runs with the words of the request (argv[0] is the command); true answers "ok".
typedef bool (*sim_command_fn_t)(int argc, char **argv, sim_reply_t *reply);

struct sim_command_t {
    const char *name;
    sim_command_fn_t run;
    const char *usage;
};

#define SIM_COMMAND_DEFINE(sym, name, run, usage)                                                  \
    static const sim_command_t sym = {(name), (run), (usage)};                                     \
    SIM_REGISTRY_ADD(lodestone_commands, sim_command_t, sym)

// Runs one request line (changed in place); returns the ok/err verdict with the reply's text.
bool sim_control_execute(char *line, sim_reply_t *reply);
// The same, in turn with the clients' requests (scripts of the simulated board use it).
bool sim_control_run(char *line, sim_reply_t *reply);
bool sim_control_has_command(const char *name);
void sim_control_foreach(void (*fn)(const sim_command_t *command, void *arg), void *arg);

// --- Serving (the host program) ---

#define SIM_CONTROL_MAX_CLIENTS 16

// What outlives a reset of the board (the host program re-executes itself).
struct sim_control_carry_t {
    int listen_fd;
    int clients[SIM_CONTROL_MAX_CLIENTS];
    int client_count;
    int waiting_fd;               // a client whose clock advance is still running, or -1
    k_ticks_t waiting_until;      // its target, in board time
};

// "unix:PATH" or PATH: a new listening socket; "fd:N": a connected socket of the caller's.
// Returns false with a message when the channel cannot be opened.
bool sim_control_open(const char *where, sim_control_carry_t *carry, char *error, size_t error_size);
// Serves the channel on a thread of its own, finishing a carried advance first.
void sim_control_start(const sim_control_carry_t *carry);
// Stops taking requests (the caller is about to reset or power off the board) and reports
// what a new start must carry on.
void sim_control_freeze(sim_control_carry_t *carry);
// For commands: answer the current request now (before a reset ends the process).
void sim_control_reply_now(bool ok, sim_reply_t *reply);
// For commands that wait on the board: the request's target in board time, so that a reset
// while it waits can carry it on; and its end.
void sim_control_wait_begin(k_ticks_t until);
void sim_control_wait_end(void);
