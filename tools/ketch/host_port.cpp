// What the board's lower layers provide to the core, on the host: the console is standard
// output, diagnostics go to standard error, and a reset ends the process.

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "py/objexcept.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/stream_methods.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/port_hooks.h"
#include "tools/ketch/ketch.h"

namespace {
constexpr int CHAR_CTRL_D = 4;
// Sanitizer builds use large frames.
constexpr size_t STACK_SLACK_BYTES = 512 * 1024;
uint32_t saved_word = 0;
} // namespace

// The console as a terminal sees it: line ends stay LF.
void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) { std::fwrite(str, 1, len, stdout); }

// Standard error is the host's, after what standard output holds, so the two keep their order.
void kt_hal_stderr_tx_strn_cooked(const char *str, size_t len) {
    std::fflush(stdout);
    std::fwrite(str, 1, len, stderr);
}

uint32_t port_get_saved_word() { return saved_word; }
void port_set_saved_word(uint32_t word) { saved_word = word; }
void reset_cpu() {
    std::fflush(stdout);
    std::fprintf(stderr, "ketch: the board would reset here (safe mode %u)\n", (unsigned)saved_word);
    std::_Exit(3);
}
void port_idle_until_interrupt() {}
void port_gc_collect() {}

void printk(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

// Console input is standard input, one byte at a time. Its end reads as Ctrl-D, as if typed;
// a program that reads on after that would wait for ever on a board, and gets EOFError here.
// Output that waits in the host's buffer (a prompt without a line end) goes out first.
int kt_hal_stdin_rx_chr(void) {
    static bool ended = false;
    std::fflush(stdout);
    if (ended) {
        nlr_raise(kt_obj_new_exception(&kt_type_EOFError));
    }
    unsigned char c;
    for (;;) {
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
        ssize_t n = read(0, &c, 1);
        if (n == 1) {
            return c;
        }
        if (n == 0 || errno != EINTR) {
            ended = true;
            return CHAR_CTRL_D;
        }
    }
}

// Standard input is taken as always readable (a read waits), standard output as writable.
uintptr_t kt_hal_stdio_poll(uintptr_t flags) { return flags & (KT_STREAM_POLL_RD | KT_STREAM_POLL_WR); }

void host_stack_guard_set() {
    pthread_attr_t attr;
    void *low;
    size_t size;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    kt_stack_set_top((char *)low + size);
    kt_stack_set_limit(size > 2 * STACK_SLACK_BYTES ? size - STACK_SLACK_BYTES : size / 2);
}
