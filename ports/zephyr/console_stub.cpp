// Console output for the stand-in supervisor: until the serial console exists, the core's
// printing goes straight to the host's standard output.

#include <unistd.h>

#include <cstddef>

#include "lib/rtos/sim_host.h"
#include "py/print.h"

void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) { sim_write_all(STDOUT_FILENO, str, len); }
