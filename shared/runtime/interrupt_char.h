// The console's control characters and the one that interrupts running code.
#pragma once

#define CHAR_CTRL_A (1)
#define CHAR_CTRL_B (2)
#define CHAR_CTRL_C (3)
#define CHAR_CTRL_D (4)
#define CHAR_CTRL_E (5)

// Arms c (-1 disarms): while armed, receiving it schedules KeyboardInterrupt.
void kt_hal_set_interrupt_char(int c);
