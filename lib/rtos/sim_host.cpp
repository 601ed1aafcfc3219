// Host services of the simulation.

#include "lib/rtos/sim_host.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>

// Wraps two host calls: a write loop that carries on after partial writes, and the launch of a
// detached thread.
void sim_write_all(int fd, const char *text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        // Interrupted before any byte went out, so the same range is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        length -= (size_t)n;
    }
}

void sim_start_host_thread(void *(*entry)(void *arg), void *arg) {
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The handle is dropped on return, so the thread could not be joined later.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &attr, entry, arg);
    pthread_attr_destroy(&attr);
}
