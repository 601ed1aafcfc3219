// The firmware's life: boot in order, the start-up file, then program runs and prompts for
// as long as the board is powered.

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/obj.h"
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "shared/runtime/pyexec.h"
#include "supervisor/flash.h"
#include "supervisor/port.h"
#include "supervisor/port_run_events.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/safe_mode.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/status_bar.h"
#include "supervisor/shared/status_leds.h"
#include "supervisor/shared/vm_instance.h"

int lodestone_main(void);

namespace {

void boot(void) {
    set_safe_mode(port_init());
    reset_all_pins();
    port_heap_init();
    serial_early_init();
    serial_write("\x1b[2K\x1b[0G");
    supervisor_status_bar_init();
    // A reason waiting in the saved word means the last run failed: a drive that does not
    // mount now is left as it is for this boot, for the user to rescue, rather than formatted.
    // The reason is then used up, so the next reset may create the drive.
    bool after_failure = safe_mode_from_saved_word(port_get_saved_word()) != SAFE_MODE_NONE;
    if (!filesystem_init(get_safe_mode() == SAFE_MODE_NONE && !after_failure, false)) {
        set_safe_mode(SAFE_MODE_NO_LODESTONE);
        if (after_failure) {
            port_set_saved_word(port_get_saved_word() & SAFE_MODE_SAVED_WORD_MASK);
        }
    }
    if (get_safe_mode() == SAFE_MODE_NONE) {
        set_safe_mode(wait_for_safe_mode_reset());
    }
    if (get_safe_mode() != SAFE_MODE_NONE) {
        port_safe_mode_entered(get_safe_mode());
    }
    reset_port();
    reset_board();
    board_init();
    common_hal_displayio_auto_primary_display();
    serial_write("\x1b[2K\x1b[0G");
    supervisor_set_run_reason(RUN_REASON_STARTUP);
    if (get_safe_mode() == SAFE_MODE_NONE) {
        autoreload_enable();
    }
    // The USB host may write the drive; programs may not.
    filesystem_set_internal_concurrent_write_protection(true);
    filesystem_set_internal_writable_by_usb(true);
    run_boot_py(get_safe_mode());
    usb_init();
    serial_init();
    if (supervisor_flash_is_read_only()) {
        serial_write_compressed(KT_ERROR_TEXT("The drive's file system reaches into the flash pages of its journal, so it "
                                              "is read-only. Copy its files to a new drive, or erase it with "
                                              "storage.erase_filesystem().\n"));
    }
    supervisor_status_bar_request_update(true);
}

void show_prompt_colour(uint32_t colour) {
    status_led_init();
    new_status_color(colour);
    status_led_deinit();
}

// One prompt run, in its own interpreter instance.
int run_prompt(void) {
    filesystem_flush();
    start_kt(get_safe_mode());
    usb_setup_with_vm();
    autoreload_suspend(AUTORELOAD_SUSPEND_REPL);
    if (get_safe_mode() == SAFE_MODE_NONE) {
        static constexpr const char *const repl_file[] = {REPL_FILE};
        maybe_run_list(repl_file, 1);
    }
    show_prompt_colour(STATUS_COLOR_PROMPT);
    int code;
    if (pyexec_mode_kind == PYEXEC_MODE_RAW_REPL) {
        supervisor_status_bar_suspend();
        code = pyexec_raw_repl();
        supervisor_status_bar_resume();
    } else {
        supervisor_set_current_file("REPL");
        supervisor_status_bar_update();
        code = pyexec_friendly_repl();
        supervisor_set_current_file(nullptr);
        supervisor_status_bar_update();
    }
    cleanup_after_vm(KT_OBJ_SENTINEL);
    show_prompt_colour(STATUS_COLOR_OFF);
    autoreload_resume(AUTORELOAD_SUSPEND_REPL);
    supervisor_set_run_reason(RUN_REASON_REPL_RELOAD);
    return code;
}

} // namespace

int lodestone_main(void) {
    boot();
    int exit_code = EXEC_RESULT_SYSTEM_EXIT;
    bool first_run = true;
    bool skip_prompt = true;
    for (;;) {
        if (exit_code & (EXEC_RESULT_SYSTEM_EXIT | EXEC_RESULT_RELOAD)) {
            if (!first_run) {
                serial_write_compressed(KT_ERROR_TEXT("\nSoft reboot.\n"));
            }
            first_run = false;
            // A soft reboot from the raw prompt goes straight back to it.
            skip_prompt = pyexec_mode_kind == PYEXEC_MODE_RAW_REPL ? false : run_code_py(get_safe_mode());
        } else if (exit_code != 0) {
            break;
        }
        if (skip_prompt) {
            continue;
        }
        exit_code = run_prompt();
        skip_prompt = false;
    }
    kt_deinit();
    return 0;
}
