// Fuzz target: arbitrary bytes typed at the console, from the friendly prompt on: the line
// editor (with history, completion and automatic indentation), paste mode, the raw prompt and
// raw paste, and the statements they run. Every outcome is the prompt waiting for more; the
// faults looked for are crashes, hangs and sanitizer reports.
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "py/runtime.h"
#include "py/state.h"
#include "shared/runtime/pyexec.h"
#include "supervisor/shared/serial.h"
#include "tests/support/ketch_test_vm.h"

namespace {

const uint8_t *input;
size_t input_left;
// Where the harness goes back to once the input has run out or a program will not stop.
jmp_buf out;
// Check points of what the input runs: a KeyboardInterrupt after the first budget, and the end
// of the input after the second (for a program that catches the interrupt and goes on).
constexpr uint32_t interrupt_after = 20000;
constexpr uint32_t give_up_after = 40000;
uint32_t check_points;

} // namespace

void kt_test_check_point(void) {
    if (++check_points == interrupt_after) {
        kt_sched_keyboard_interrupt();
    } else if (check_points >= give_up_after) {
        longjmp(out, 1);
    }
}

int kt_hal_stdin_rx_chr(void) {
    if (input_left == 0) {
        longjmp(out, 1); // the whole interpreter is thrown away: no catch point needs to see this
    }
    check_points = 0; // waiting for a key: what ran has stopped
    input_left--;
    return *input++;
}

void kt_hal_stdout_tx_strn(const char *text, size_t length) { kt_hal_stdout_tx_strn_cooked(text, length); }
void kt_hal_stdout_tx_str(const char *text) { kt_hal_stdout_tx_strn(text, strlen(text)); }
void kt_hal_set_interrupt_char(int c) { (void)c; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    kt_test_printk_quiet = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    // A small heap, as the board's, that can grow a little: a long line or paste reaches its end.
    config.heap_bytes = 16 * 1024;
    config.pystack_bytes = 2 * 1024;
    config.port_region0_bytes = 0;
    config.port_region1_bytes = 48 * 1024;
    kt_test_vm_init(config);
    kt_init();
    input = data;
    input_left = size;
    check_points = 0;
    pyexec_mode_kind = PYEXEC_MODE_FRIENDLY_REPL;
    if (setjmp(out) == 0) {
        for (;;) {
            if (pyexec_mode_kind == PYEXEC_MODE_RAW_REPL) {
                pyexec_raw_repl();
            } else {
                pyexec_friendly_repl();
            }
        }
    }
    kt_test_take_console_output();
    kt_deinit();
    kt_test_vm_deinit();
    return 0;
}
