// Helpers for tests of the port layer and the supervisor's background work: the board threads
// and manual clock of the kernel tests, a reboot that ends only the calling board thread, and
// the interpreter's pending-exception slot.
#pragma once

#include <atomic>

#include "tests/rtos/rtos_test_support.h"

// Reboots (and so resets into safe mode) end the calling board thread and are counted.
void board_test_catch_reboots();
int board_test_reboots();

// Sets or clears the interpreter's pending exception, as a keyboard interrupt would.
void board_test_set_interrupt_pending(bool pending);
