// What the GPIO port driver needs of the pin bank. Not for users of the GPIO API.
#pragma once

#include "lib/rtos/sim_pins.h"

// Applies a configuration (checked by the driver), unless a fault refuses it.
int sim_bank_configure(int pin, gpio_flags_t flags);
gpio_port_value_t sim_bank_port_read(int port);
// Changes the port's output latches: set, then clear, then toggle.
void sim_bank_port_write(int port, gpio_port_pins_t set, gpio_port_pins_t clear, gpio_port_pins_t toggle);
int sim_bank_interrupt_configure(int pin, gpio_flags_t flags);
bool sim_bank_callbacks_supported(int port);
// The port's pins whose interrupt condition was met since the last call.
gpio_port_pins_t sim_bank_take_pending(int port);

// Provided by the driver: the port has pending interrupts (called without the bank's lock).
void gpio_sim_port_interrupt(int port);
