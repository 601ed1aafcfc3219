// The operating system's diagnostic console, and where the simulation sends it.
#pragma once

#include <cstdarg>

void printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void vprintk(const char *fmt, va_list args);

// Simulation: the file descriptor the diagnostics go to (-1: nowhere). The caller keeps it.
void sim_log_set_fd(int fd);
int sim_log_fd(void);
