// The diagnostic console. Each message goes out in one write, so lines from different
// contexts never interleave.

#include "lib/rtos/printk.h"

#include "lib/rtos/sim_host.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Formats a message outside the lock, on the stack if it fits and on the heap otherwise, then
// writes it to the current descriptor. With a negative descriptor, messages are dropped before any
// formatting.
std::atomic<int> log_fd{-1};
pthread_mutex_t write_mutex = PTHREAD_MUTEX_INITIALIZER;

} // namespace

void vprintk(const char *fmt, va_list args) {
    int fd = log_fd.load(std::memory_order_relaxed);
    if (fd < 0) {
        return;
    }
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int length = vsnprintf(small, sizeof small, fmt, args);
    char *text = small;
    // The length leaves out the terminator: 255 characters fit, 256 need the heap.
    if (length >= (int)sizeof small) {
        text = (char *)malloc((size_t)length + 1);
        if (text != nullptr) {
            vsnprintf(text, (size_t)length + 1, fmt, again);
        } else {
            text = small;
            // Without memory, the first 255 characters still go out.
            length = sizeof small - 1;
        }
    }
    va_end(again);
    if (length > 0) {
        pthread_mutex_lock(&write_mutex);
        sim_write_all(fd, text, (size_t)length);
        pthread_mutex_unlock(&write_mutex);
    }
    if (text != small) {
        free(text);
    }
}

void printk(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vprintk(fmt, args);
    va_end(args);
}

void sim_log_set_fd(int fd) { log_fd.store(fd, std::memory_order_relaxed); }
int sim_log_fd(void) { return log_fd.load(std::memory_order_relaxed); }
