// Small host services for the simulation's own threads and files.
#pragma once

#include <cstddef>

// Writes everything, or stops quietly when the file refuses (a closed pipe, a full disk).
void sim_write_all(int fd, const char *text, size_t length);
// Starts a detached host thread (not a board thread).
void sim_start_host_thread(void *(*entry)(void *arg), void *arg);
