// The simulated board's view of the run cycle: run, result and safe-mode events, the exit
// status of a scripted run, and the autoreload command, which makes the calls the USB drive's
// writes and syncs make.

#include "ports/zephyr/sim/supervisor_sim.h"

#include <cstring>

#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/event_log.h"
#include "shared/runtime/pyexec.h"
#include "supervisor/port_run_events.h"
#include "supervisor/shared/reload.h"

void port_run_started(const char *file, int run_reason) {
    sim_event_t event;
    sim_event_begin(&event, "run");
    sim_event_add_str(&event, "file", file);
    sim_event_add_int(&event, "reason", run_reason);
    sim_event_emit(&event);
}

void port_run_ended(int result_code) {
    sim_board_check_stack();
    sim_event_t event;
    sim_event_begin(&event, "result");
    sim_event_add_int(&event, "code", result_code);
    sim_event_emit(&event);
}

namespace {

int last_program_result = 0;

} // namespace

void port_program_ended(int result_code) { last_program_result = result_code; }

int sim_program_exit_status(void) {
    int code = last_program_result;
    if (code & EXEC_RESULT_RELOAD) {
        return 0;
    }
    if (code & EXEC_RESULT_SYSTEM_EXIT) {
        return code & 0xff;
    }
    return code == EXEC_RESULT_EXCEPTION || code == EXEC_RESULT_KEYBOARD_INTERRUPT ? code : 0;
}

void port_safe_mode_entered(int reason) {
    sim_event_t event;
    sim_event_begin(&event, "safe_mode");
    sim_event_add_int(&event, "reason", reason);
    sim_event_emit(&event);
}

namespace {

// "write": a block of content arrives from the host (the program stops at once);
// "sync": the host's sync ends the writes (the quiet time starts).
bool run_autoreload(int argc, char **argv, sim_reply_t *reply) {
    if (argc == 2 && strcmp(argv[1], "write") == 0) {
        autoreload_suspend(AUTORELOAD_SUSPEND_USB);
        return true;
    }
    if (argc == 2 && strcmp(argv[1], "sync") == 0) {
        autoreload_resume(AUTORELOAD_SUSPEND_USB);
        autoreload_trigger();
        return true;
    }
    if (argc == 1) {
        sim_reply_printf(reply, "enabled=%d pending=%d", autoreload_is_enabled() ? 1 : 0,
                         autoreload_pending() ? 1 : 0);
        return true;
    }
    return false;
}

SIM_COMMAND_DEFINE(command_autoreload, "autoreload", run_autoreload, "autoreload [write|sync]");

} // namespace
