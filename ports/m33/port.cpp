// What the board's lower layers provide to the core on bare metal: the console on the UART,
// the C library's allocator over the main RAM bank, the stack guard from the linker's stack
// bounds, a reset as the end of the run.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "ports/m33/board.h"
#include "lib/rtos/libc_heap.h"
#include "py/objexcept.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/stream_methods.h"
#include "supervisor/shared/port_hooks.h"

extern "C" {
extern char __heap_start[], __heap_end[];
}

namespace {
constexpr int CHAR_CTRL_D = 4;
// Room below the depth limit for the native frames between two depth checks.
constexpr size_t STACK_RESERVE_BYTES = 1024;
uint32_t saved_word = 0;
} // namespace

bool m33_stdin_ended = false;

namespace {
char *heap_break = __heap_start;
} // namespace

// The runner marks where the program's output ends and its errors begin.
void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) { m33_uart_write(str, len); }
void kt_hal_stderr_tx_strn_cooked(const char *str, size_t len) { m33_uart_write(str, len); }

// The console's bytes belong to the runner, which sends the programs: to a program its input
// has ended. The first read sees Ctrl-D, as a terminal's end of input; reading on is an error.
int kt_hal_stdin_rx_chr(void) {
    if (m33_stdin_ended) {
        nlr_raise(kt_obj_new_exception(&kt_type_EOFError));
    }
    m33_stdin_ended = true;
    return CHAR_CTRL_D;
}

uintptr_t kt_hal_stdio_poll(uintptr_t flags) { return flags & (KT_STREAM_POLL_RD | KT_STREAM_POLL_WR); }

uint32_t port_get_saved_word() { return saved_word; }
void port_set_saved_word(uint32_t word) { saved_word = word; }
void reset_cpu() { m33_fault("reset (safe mode)"); }
void port_idle_until_interrupt() { __asm__ volatile("wfi"); }
void port_gc_collect() {}

void printk(const char *fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) {
        m33_uart_write(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
    }
}

void m33_stack_guard_set() {
    kt_stack_set_top(m33_stack_top());
    kt_stack_set_limit((size_t)(m33_stack_top() - m33_stack_limit()) - STACK_RESERVE_BYTES);
}

// The operating system's allocator is newlib's, whose arena is the main bank between the static
// data and the stack; the port heap's pool is the second bank.
void *libc_malloc(size_t size) { return std::malloc(size); }
void libc_free(void *ptr) { std::free(ptr); }
void *libc_realloc(void *ptr, size_t size) { return std::realloc(ptr, size); }
uint8_t *libc_heap_arena_start(void) { return (uint8_t *)__heap_start; }
uint8_t *libc_heap_arena_end(void) { return (uint8_t *)__heap_end; }

// The C library's system calls: memory from the arena, the console for the standard streams.
extern "C" {
void *_sbrk(ptrdiff_t increment) {
    if (increment > __heap_end - heap_break || heap_break + increment < __heap_start) {
        errno = ENOMEM;
        return (void *)-1;
    }
    char *old = heap_break;
    heap_break += increment;
    return old;
}
int _write(int fd, const char *data, int len) {
    (void)fd;
    m33_uart_write(data, (size_t)len);
    return len;
}
int _read(int, char *, int) { return 0; }
int _open(const char *, int, ...) { return -1; }
int _close(int) { return -1; }
int _lseek(int, int, int) { return 0; }
int _fstat(int, struct stat *st) {
    st->st_mode = S_IFCHR;
    return 0;
}
int _isatty(int) { return 1; }
int _kill(int, int) { return -1; }
int _getpid() { return 1; }
void _exit(int status) { m33_exit(status); }
// Time since power-up from the tick: there is no real-time clock.
int _gettimeofday(struct timeval *tv, void *tz) {
    (void)tz;
    uint64_t ms = m33_ticks_ms();
    tv->tv_sec = (time_t)(ms / 1000);
    tv->tv_usec = (suseconds_t)(ms % 1000) * 1000;
    return 0;
}
int usleep(useconds_t us) {
    uint64_t end = m33_ticks_ms() + (us + 999) / 1000;
    while (m33_ticks_ms() < end) {
        __asm__ volatile("wfi");
    }
    return 0;
}
unsigned sleep(unsigned seconds) {
    usleep((useconds_t)seconds * 1000000u);
    return 0;
}
}
