// Stand-ins for the layers below the core, with a background-callback queue whose runs the
// interpreter tests can count. (The core's stub library cannot be used here: its queue does
// nothing observable.)

#include <cstdarg>
#include <cstdio>
#include <string>

#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/port_hooks.h"
#include "tests/vm/vm_test_support.h"

// Replaces the hardware and background layers with small versions that a test can watch. Console
// output collects in a string, and the callback queue is a single slot. A background run is
// counted first, then the hook is called, then the waiting callback. The counter and hook are
// globals that keep their values between tests.
int test_background_runs = 0;
void (*test_background_hook)() = nullptr;

namespace {
uint32_t saved_word = 0;
std::string console;
background_callback_t *queued = nullptr;
} // namespace

std::string kt_test_take_console_output() {
    // Swapping also empties the buffer, so the next call returns only newer output.
    std::string out;
    out.swap(console);
    return out;
}

void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) { console.append(str, len); }

uint32_t port_get_saved_word() { return saved_word; }
void port_set_saved_word(uint32_t word) { saved_word = word; }
void reset_cpu() { std::abort(); }
void port_idle_until_interrupt() {}
void port_gc_collect() {}

void printk(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data) {
    cb->fun = fun;
    cb->data = data;
    background_callback_add_core(cb);
}
// Adding a second callback before a run replaces the first.
void background_callback_add_core(background_callback_t *cb) { queued = cb; }
void background_callback_run_all(void) {
    // Counting first lets the hook see the number of the current run.
    ++test_background_runs;
    if (test_background_hook != nullptr) {
        test_background_hook();
    }
    if (queued != nullptr) {
        background_callback_t *cb = queued;
        // Emptied before the call, so a callback can queue itself again without that entry being
        // lost. It then waits for the next run instead of looping here.
        queued = nullptr;
        cb->fun(cb->data);
    }
}
void background_callback_prevent(void) {}
void background_callback_allow(void) {}
void background_callback_reset(void) { queued = nullptr; }
void background_callback_gc_collect(void) {}

std::string test_repr(kt_obj_t o, kt_print_kind_t kind) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, kind);
    return out.text;
}

std::string test_exc_text(kt_obj_t exc) {
    // Null means nothing was raised, and the empty text lets a test report that as a plain
    // mismatch.
    if (exc == KT_OBJ_NULL) {
        return "";
    }
    return test_repr(exc, PRINT_EXC);
}
