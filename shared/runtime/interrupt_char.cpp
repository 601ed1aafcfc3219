// The armed interrupt character lives with the console device, whose receive path tests it.

#include "shared/runtime/interrupt_char.h"

#include "supervisor/port_serial.h"

void kt_hal_set_interrupt_char(int c) { port_serial_set_interrupt_char(c); }
