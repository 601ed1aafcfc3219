// Bus names on the simulated board's host side: the board module's names for its buses
// ("I2C", "MIKROBUS_I2C", "UART", "SPI", ...) and the operating-system device names
// ("flexcomm2_lpi2c2"), for the wiring file and the commands.
#pragma once

#include <string>

#include "lib/rtos/device.h"

enum sim_bus_kind_t { SIM_BUS_I2C, SIM_BUS_SPI, SIM_BUS_UART };

// The bus of that kind a name stands for (any case), or null.
const device *sim_bus_lookup(sim_bus_kind_t kind, const char *name);
// "I2C, MIKROBUS_I2C, ...": the names of that kind, for error messages.
std::string sim_bus_names(sim_bus_kind_t kind);
// The text of a pin for logs and answers: its board name, or the chip's ("P2_05").
std::string sim_pin_text(int pin);
