// Pseudo-terminals and terminal modes of the host side: the console's and the UARTs'.
#pragma once

#include <termios.h>

// Raw mode: bytes pass unchanged (no echo, no line editing, no CR/LF rewriting).
void sim_make_raw(int fd);
// A new pseudo-terminal whose far end is raw (as a USB serial port or a UART is; picocom and
// screen set it anyway), with a symbolic link to that end at link. Returns its master end, or
// -1 with the reason on standard error.
int sim_pty_open(const char *link);
// A process of its own puts the terminal modes back (saved may be null) and removes the link
// (may be null) when the host program ends, however it ends: it waits for the end of a pipe
// that only the host program holds, across every reset's re-execution.
void sim_restore_at_exit(const termios *saved, const char *link);
