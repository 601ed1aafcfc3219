// The supervisor state shared by the run cycle, the status bar and the supervisor module.

#include "supervisor/shared/run_state.h"

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/print.h"

pyexec_result_t supervisor_exec_result = {};

namespace {

supervisor_run_reason_t run_reason = RUN_REASON_STARTUP;
// Only the pointer is kept, so the name must stay valid until another is set; maybe_run_list sets
// null after the run.
const char *current_file = nullptr;
// Owned here and released with port_free, so the text must come from the port heap.
char *prev_traceback = nullptr;

} // namespace

supervisor_run_reason_t supervisor_get_run_reason(void) { return run_reason; }
void supervisor_set_run_reason(supervisor_run_reason_t reason) { run_reason = reason; }

const char *supervisor_current_file(void) { return current_file; }
void supervisor_set_current_file(const char *name) { current_file = name; }

void supervisor_execution_status(void) {
    const pyexec_result_t &r = supervisor_exec_result;
    if (current_file != nullptr) {
        kt_print_str(&kt_plat_print, current_file);
    } else if (r.return_code == EXEC_RESULT_EXCEPTION && r.exception_line > 0 && r.exception != KT_OBJ_NULL) {
        kt_printf(&kt_plat_print, "%d@%s %q", r.exception_line, r.exception_filename,
                  kt_obj_get_type_qstr(r.exception));
    } else {
        kt_cprintf(&kt_plat_print, KT_ERROR_TEXT("Done"));
    }
}

const char *supervisor_prev_traceback(void) { return prev_traceback; }

void supervisor_set_prev_traceback(char *text) {
    // The old text is freed first, so the text already held must not be passed in again.
    supervisor_free_prev_traceback();
    prev_traceback = text;
}

void supervisor_free_prev_traceback(void) {
    if (prev_traceback != nullptr) {
        port_free(prev_traceback);
        prev_traceback = nullptr;
    }
}
