// The start-up file: run once per boot, its output captured into /boot_out.txt, which is
// written only when the output changed (sparing the flash).

#include <cstring>

#include "lib/fat/fat.h"
#include "py/nlr.h"
#include "py/print.h"
#include "py/state.h"
#include "py/vstr.h"
#include "shared-bindings/microcontroller/Processor.h"
#include "supervisor/port.h"
#include "supervisor/shared/boot_output.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/hardware_defaults.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/run_state.h"
#include "supervisor/shared/status_bar.h"
#include "supervisor/shared/tick.h"
#include "supervisor/shared/version.h"
#include "supervisor/shared/vm_instance.h"

namespace {

constexpr const char *const boot_py_filenames[] = {"boot.py", "boot.txt"};
constexpr uint32_t capture_write_delay_ms = 1000;

void print_board_identity(void) {
    kt_printf(&kt_plat_print, "%s\nBoard ID:%s\n", LODESTONE_BANNER, LODESTONE_BOARD_ID);
    uint8_t uid[32];
    common_hal_mcu_processor_get_uid(uid);
    kt_cprintf(&kt_plat_print, KT_ERROR_TEXT("UID:"));
    for (uint8_t byte : uid) {
        kt_cprintf(&kt_plat_print, KT_ERROR_TEXT("%02X"), byte);
    }
    kt_print_str(&kt_plat_print, "\n");
    port_boot_info();
}

// The file holds exactly the captured bytes. The comparison allocates nothing: between the end
// of the run and the cleanup, the exception that ended it is held only where the collector does
// not look.
bool capture_file_unchanged(FATFS *fs, const vstr_t *captured) {
    FIL fp;
    if (f_open(fs, &fp, BOOT_OUTPUT_FILE, FA_READ) != FR_OK) {
        return false;
    }
    size_t length = vstr_len(captured);
    char contents[BOOT_OUTPUT_CAPACITY + 1];
    UINT got = 0;
    bool same = length <= BOOT_OUTPUT_CAPACITY && f_read(&fp, contents, (UINT)(length + 1), &got) == FR_OK &&
                got == length && memcmp(contents, vstr_str(captured), length) == 0;
    f_close(&fp);
    return same;
}

// Failures are ignored: the capture file is a convenience, never a reason to stop.
void write_capture_file(FATFS *fs, const vstr_t *captured) {
    kt_hal_delay_ms(capture_write_delay_ms);
    FIL fp;
    if (f_open(fs, &fp, BOOT_OUTPUT_FILE, FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) {
        return;
    }
    UINT written;
    f_write(&fp, vstr_str(captured), (UINT)vstr_len(captured), &written);
    f_close(&fp);
    filesystem_flush();
}

void run_with_capture(void) {
    supervisor_status_bar_suspend();
    vstr_t captured;
    vstr_init(&captured, BOOT_OUTPUT_CAPACITY);
    boot_output_start(&captured);
    fs_user_mount_t *vfs = filesystem_lodestone();
    filesystem_set_ignore_write_protection(vfs, true);
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        print_board_identity();
        maybe_run_list(boot_py_filenames, 2);
        boot_output_stop();
        supervisor_status_bar_resume();
        if (!capture_file_unchanged(&vfs->fatfs, &captured)) {
            write_capture_file(&vfs->fatfs, &captured);
        }
        nlr_pop();
    } else {
        boot_output_stop();
        supervisor_status_bar_resume();
    }
    filesystem_set_ignore_write_protection(vfs, false);
}

} // namespace

void run_boot_py(safe_mode_t safe_mode) {
    if (safe_mode == SAFE_MODE_NO_HEAP) {
        return; // no interpreter can be made
    }
    bool ok = filesystem_present() && safe_mode == SAFE_MODE_NONE && KT_STATE_VM(vfs_mount_table) != nullptr;
    start_kt(safe_mode);
    usb_set_defaults();
    if (ok) {
        run_with_capture();
    }
    cleanup_after_vm(supervisor_exec_result.exception);
    supervisor_exec_result.exception = KT_OBJ_NULL;
}
