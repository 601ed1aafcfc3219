// The main program run: which file, how it ended, and what comes next (run again, wait, or
// the prompt).

#include "supervisor/shared/run_cycle.h"

#include "extmod/vfs.h"
#include "py/nlr.h"
#include "py/print.h"
#include "shared-bindings/os/__init__.h"
#include "supervisor/port_run_events.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/next_code.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/status_bar.h"
#include "supervisor/shared/status_leds.h"
#include "supervisor/shared/vm_instance.h"
#include "supervisor/shared/wait_loop.h"

namespace {

// In order of preference: with both code.txt and code.py on the drive, code.txt runs.
constexpr const char *const supported_filenames[] = {"code.txt", "code.py", "main.py", "main.txt"};
// Tried only when no name in the first list exists; running one of these brings the two-extensions
// warning.
constexpr const char *const double_extension_filenames[] = {"code.txt.py", "code.py.txt", "code.txt.txt",
                                                            "code.py.py",  "main.txt.py", "main.py.txt",
                                                            "main.txt.txt", "main.py.py"};

void change_directory(const char *path) {
    nlr_buf_t nlr;
    // No program is running yet to catch an exception from the directory change, so it is caught
    // and printed here, and the caller still tries the file. nlr_pop belongs to the normal path
    // only, since a raise has already unlinked the buffer.
    if (nlr_push(&nlr) == 0) {
        common_hal_os_chdir(path);
        nlr_pop();
    } else {
        kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
    }
}

// The configured file, if one is set; true when it ran.
bool run_next_code_file(uint8_t *options) {
    supervisor_next_code_info_t *info = next_code_configuration;
    if (info == nullptr) {
        return false;
    }
    // From here on only the sticky bits can keep the block after this run, unless the program sets
    // a new one. The options are copied out before the name is checked, so an empty name still
    // applies them to a run of the standard files.
    info->options &= (uint8_t)~SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET;
    *options = info->options;
    if (info->filename[0] == 0) {
        return false;
    }
    if (info->working_directory != nullptr) {
        change_directory(info->working_directory);
    }
    // A configured file that is missing is reported below, and the false result makes run_program
    // fall back to the standard names.
    if (maybe_run_list(&info->filename, 1)) {
        return true;
    }
    kt_print_str(&kt_plat_print, info->filename);
    serial_write_compressed(KT_ERROR_TEXT(" not found.\n"));
    return false;
}

void run_program(uint8_t *options) {
    start_kt(SAFE_MODE_NONE);
    usb_setup_with_vm();
    if (!run_next_code_file(options) && !maybe_run_list(supported_filenames, 4) &&
        maybe_run_list(double_extension_filenames, 8)) {
        serial_write_compressed(KT_ERROR_TEXT("Warning: the program's file name has two extensions.\n"));
    }
    int code = supervisor_exec_result.return_code;
    port_program_ended(code);
    if ((code & EXEC_RESULT_RELOAD) && supervisor_get_run_reason() == RUN_REASON_AUTO_RELOAD) {
        serial_write_compressed(KT_ERROR_TEXT("\nStopped by auto-reload; starting again soon.\n"));
    } else {
        serial_write_compressed(KT_ERROR_TEXT("\nProgram finished.\n"));
    }
    cleanup_after_vm(supervisor_exec_result.exception);
    supervisor_exec_result.exception = KT_OBJ_NULL;
}

// The situation bit of how the run ended, and whether to run again at once.
uint8_t decide(int code, uint8_t options, bool *run_again) {
    // Reload is tested first. An auto-reload does not run again at once, because the quiet time
    // has to pass in the wait; a reload for another reason does.
    if (code & EXEC_RESULT_RELOAD) {
        *run_again = supervisor_get_run_reason() != RUN_REASON_AUTO_RELOAD;
        return SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET | SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD;
    }
    if (code == 0) {
        *run_again = (options & SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS) != 0;
        return SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET | SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS;
    }
    *run_again = (options & SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_ERROR) != 0;
    return SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET | SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_ERROR;
}

} // namespace

bool maybe_run_list(const char *const *names, size_t count) {
    // Cleared before the search, so an empty result, not that of an earlier file, is left when no
    // name matches.
    supervisor_exec_result = pyexec_result_t{0, KT_OBJ_NULL, 0, {}};
    const char *name = nullptr;
    for (size_t i = 0; i < count && name == nullptr; i++) {
        // Only a regular file counts; a directory called code.py is passed over.
        if (kt_vfs_import_stat(names[i]) == KT_IMPORT_STAT_FILE) {
            name = names[i];
        }
    }
    // Null when nothing was found, which also clears an earlier name.
    supervisor_set_current_file(name);
    if (name == nullptr) {
        return false;
    }
    serial_write("\x1b[2K\x1b[0G");
    kt_print_str(&kt_plat_print, name);
    serial_write_compressed(KT_ERROR_TEXT(" output:\n"));
    supervisor_status_bar_update();
    port_run_started(name, supervisor_get_run_reason());
    pyexec_file(name, &supervisor_exec_result);
    port_run_ended(supervisor_exec_result.return_code);
    supervisor_set_current_file(nullptr);
    supervisor_status_bar_update();
    return true;
}

bool run_code_py(safe_mode_t safe_mode) {
    bool run_again = false;
    bool skip_wait = false;
    // Stands when no program ran, in safe mode or with a reload pending: then only a newly set
    // configuration matches, unless the wait adds bits.
    uint8_t situation = SUPERVISOR_NEXT_CODE_OPT_NEWLY_SET;
    uint8_t options = 0;
    if (safe_mode == SAFE_MODE_NONE) {
        filesystem_flush();
        // A pending reload first waits out its quiet time in the wait loop.
        if (!autoreload_pending()) {
            run_program(&options);
            int code = supervisor_exec_result.return_code;
            situation = decide(code, options, &run_again);
            skip_wait = run_again;
            // An exit overrides the reload options, so a program that exits is not restarted even
            // with RELOAD_ON_ERROR set.
            if (code & EXEC_RESULT_SYSTEM_EXIT) {
                // A program that exits goes straight to the prompt.
                skip_wait = true;
                run_again = false;
            }
        }
    }
    wait_pattern_t pattern = {STATUS_COLOR_NORMAL, 1};
    // An uncaught exception takes the error pattern ahead of the safe-mode one.
    if (supervisor_exec_result.return_code == EXEC_RESULT_EXCEPTION) {
        pattern = {STATUS_COLOR_ERROR, 2};
    } else if (safe_mode != SAFE_MODE_NONE) {
        pattern = {STATUS_COLOR_SAFE_MODE, 3};
    }
    if (!skip_wait) {
        // The wait receives the situation by pointer, so it can change which configuration
        // survives the check below.
        run_again = wait_after_run(safe_mode, pattern, &situation);
    }
    // After a clean run the situation is 0x24, so a block with STICKY_ON_SUCCESS (0x04) stays.
    // After an error it is 0x28, which shares no bit with 0x04, and the block is freed.
    if (next_code_configuration != nullptr && (situation & next_code_configuration->options) == 0) {
        supervisor_free_next_code();
    }
    return run_again;
}
