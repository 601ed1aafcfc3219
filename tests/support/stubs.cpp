// Stand-ins for port and supervisor hooks that core tests link instead of the real layers.

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "py/print.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/port_hooks.h"
#include "supervisor/shared/safe_mode.h"
#include "tests/support/ketch_test_vm.h"

namespace {
// Replaces hardware and supervisor services with the least that core tests need: console output is
// gathered in a string, the saved word lives in a variable, and resets or idling end the process
// with an exit code. The rest does nothing.
uint32_t saved_word = 0;
std::string console;
} // namespace

std::string kt_test_take_console_output() {
    std::string out;
    out.swap(console);
    return out;
}

void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        // Looks at the collected output, not at str, so a \r\n pair split over two calls does not
        // get a second \r.
        if (str[i] == '\n' && (console.empty() || console.back() != '\r')) {
            console.push_back('\r');
        }
        console.push_back(str[i]);
    }
}

uint32_t port_get_saved_word() { return saved_word; }
void port_set_saved_word(uint32_t word) { saved_word = word; }

// A warm reset ends the test process; the exit code carries the safe-mode reason.
void reset_cpu() { _exit(KT_TEST_RESET_EXIT_BASE + safe_mode_from_saved_word(saved_word)); }
// Exits with 99, just below the range used for resets, so a test can tell idling from a reset.
void port_idle_until_interrupt() { _exit(KT_TEST_RESET_EXIT_BASE - 1); }
void port_gc_collect() {}

bool kt_test_printk_quiet = false;

void printk(const char *fmt, ...) {
    if (kt_test_printk_quiet) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data) {
    cb->fun = fun;
    cb->data = data;
}
void background_callback_add_core(background_callback_t *cb) { (void)cb; }
// A test may act at the interpreter's check points (a fuzz target bounds what it runs).
void kt_test_check_point(void) __attribute__((weak));
void background_callback_run_all(void) {
    if (kt_test_check_point != nullptr) {
        kt_test_check_point();
    }
}
void background_callback_prevent(void) {}
void background_callback_allow(void) {}
void background_callback_reset(void) {}
void background_callback_gc_collect(void) {}
