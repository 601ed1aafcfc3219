// The supervisor's own state that outlives every interpreter instance: why the program runs,
// which file is executing, how the last program ended and the text of its traceback.
#pragma once

#include <cstddef>

#include "shared/runtime/pyexec.h"
#include "supervisor/shared/version.h"

typedef enum : uint8_t {
    RUN_REASON_STARTUP = 0,
    RUN_REASON_AUTO_RELOAD = 1,
    RUN_REASON_SUPERVISOR_RELOAD = 2,
    RUN_REASON_REPL_RELOAD = 3,
} supervisor_run_reason_t;

supervisor_run_reason_t supervisor_get_run_reason(void);
void supervisor_set_run_reason(supervisor_run_reason_t reason);

// The file being executed, "REPL" while the friendly prompt runs, or null.
const char *supervisor_current_file(void);
void supervisor_set_current_file(const char *name);

// The result of the last program file run.
extern pyexec_result_t supervisor_exec_result;

// Prints the status bar's status: the executing file, the last error's place and type, or
// that the program is done.
void supervisor_execution_status(void);

// The text of the exception that ended the last run, outside every interpreter heap; null
// when there is none.
const char *supervisor_prev_traceback(void);
void supervisor_set_prev_traceback(char *text);
void supervisor_free_prev_traceback(void);
