// The time module's clocks and delay on the host: the monotonic clock counted from the first
// reading (so that single-precision seconds keep their resolution), and a delay that a Ctrl-C
// ends at once. The signal handler may run on any thread, so it wakes the delay through a pipe
// rather than by interrupting a sleep.

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "py/runtime.h"
#include "py/state.h"
#include "shared-bindings/time/__init__.h"
#include "supervisor/shared/background_callback.h"

namespace {

std::atomic<int> wake_write_fd{-1};
int wake_read_fd = -1;
bool have_start = false;
uint64_t start_ns = 0;

uint64_t host_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

bool interrupted() { return KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_NULL; }

void open_wake_pipe() {
    int fds[2];
    if (wake_read_fd < 0 && pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wake_read_fd = fds[0];
        wake_write_fd.store(fds[1]);
    }
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(wake_read_fd, bytes, sizeof(bytes)) > 0) {
    }
}

} // namespace

// Called by kt_sched_keyboard_interrupt, here from the SIGINT handler: write is signal-safe.
void kt_hal_interrupt_wakeup() {
    int fd = wake_write_fd.load();
    if (fd >= 0) {
        int saved = errno;
        (void)!write(fd, "", 1);
        errno = saved;
    }
}

uint64_t common_hal_time_monotonic_ns(void) {
    uint64_t now = host_ns();
    if (!have_start) {
        have_start = true;
        start_ns = now;
    }
    return now - start_ns;
}

uint64_t common_hal_time_monotonic_ms(void) { return common_hal_time_monotonic_ns() / 1000000u; }

void common_hal_time_delay_ms(uint32_t ms) {
    open_wake_pipe();
    uint64_t end = host_ns() + (uint64_t)ms * 1000000u;
    while (!interrupted()) {
        background_callback_run_all();
        uint64_t now = host_ns();
        if (now >= end || interrupted()) {
            return;
        }
        // poll takes whole milliseconds: round up, so the delay never ends early.
        uint64_t wait_ms = (end - now + 999999u) / 1000000u;
        pollfd wake = {wake_read_fd, POLLIN, 0};
        if (poll(&wake, wake_read_fd >= 0 ? 1 : 0, wait_ms > 60000 ? 60000 : (int)wait_ms) > 0) {
            drain_wake_pipe();
        }
    }
}
