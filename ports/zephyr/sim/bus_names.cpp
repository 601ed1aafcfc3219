// The names of the simulated board's buses.

#include "ports/zephyr/sim/bus_names.h"

#include <strings.h>

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/pin_names.h"

// Turns bus names into devices and pin numbers into text for the rest of the host program. One
// constant table holds a row per name, and both the lookup and the name list walk it filtered by
// kind, so a new row serves both at once. Pin text does not use the table.
DEVICE_DECLARE(flexcomm2_lpi2c2);
DEVICE_DECLARE(flexcomm3_lpi2c3);
DEVICE_DECLARE(flexcomm7_lpi2c7);
DEVICE_DECLARE(flexcomm1_lpspi1);
DEVICE_DECLARE(flexcomm2_lpuart2);
DEVICE_DECLARE(flexcomm4_lpuart4);

namespace {

// One name for one device; several rows may share a device, as "I2C" and "ARDUINO_I2C" both point
// to flexcomm2_lpi2c2.
struct bus_name_t {
    sim_bus_kind_t kind;
    const char *name;
    const device *dev;
};

// The board module's names first, in its order, then the device names.
const bus_name_t bus_names[] = {
    {SIM_BUS_UART, "FLEXCOMM2_LPUART2", &flexcomm2_lpuart2}, {SIM_BUS_UART, "ARDUINO_SERIAL", &flexcomm2_lpuart2},
    {SIM_BUS_UART, "M2_HCI_BT_UART", &flexcomm2_lpuart2},   {SIM_BUS_UART, "UART", &flexcomm2_lpuart2},
    {SIM_BUS_UART, "FLEXCOMM4_LPUART4", &flexcomm4_lpuart4}, {SIM_BUS_I2C, "FLEXCOMM3_LPI2C3", &flexcomm3_lpi2c3},
    {SIM_BUS_I2C, "MIKROBUS_I2C", &flexcomm3_lpi2c3},       {SIM_BUS_I2C, "FLEXCOMM2_LPI2C2", &flexcomm2_lpi2c2},
    {SIM_BUS_I2C, "NXP_8080_TOUCH_PANEL_I2C", &flexcomm2_lpi2c2},
    {SIM_BUS_I2C, "ARDUINO_I2C", &flexcomm2_lpi2c2},        {SIM_BUS_I2C, "I2C", &flexcomm2_lpi2c2},
    {SIM_BUS_I2C, "FLEXCOMM7_LPI2C7", &flexcomm7_lpi2c7},   {SIM_BUS_I2C, "DVP_20PIN_I2C", &flexcomm7_lpi2c7},
    {SIM_BUS_SPI, "SPI", &flexcomm1_lpspi1},
    {SIM_BUS_I2C, "flexcomm2_lpi2c2", &flexcomm2_lpi2c2},   {SIM_BUS_I2C, "flexcomm3_lpi2c3", &flexcomm3_lpi2c3},
    {SIM_BUS_I2C, "flexcomm7_lpi2c7", &flexcomm7_lpi2c7},   {SIM_BUS_SPI, "flexcomm1_lpspi1", &flexcomm1_lpspi1},
    {SIM_BUS_UART, "flexcomm2_lpuart2", &flexcomm2_lpuart2}, {SIM_BUS_UART, "flexcomm4_lpuart4", &flexcomm4_lpuart4},
};

} // namespace

// The first match wins. Names differing only in case, such as "FLEXCOMM2_LPI2C2" and
// "flexcomm2_lpi2c2", must therefore lead to the same device. The name must not be null.
const device *sim_bus_lookup(sim_bus_kind_t kind, const char *name) {
    for (const bus_name_t &entry : bus_names) {
        if (entry.kind == kind && strcasecmp(entry.name, name) == 0) {
            return entry.dev;
        }
    }
    return nullptr;
}

// Lists names in table order, aliases and both spellings included, so it is longer than the count
// of buses.
std::string sim_bus_names(sim_bus_kind_t kind) {
    std::string names;
    for (const bus_name_t &entry : bus_names) {
        if (entry.kind == kind) {
            names += (names.empty() ? "" : ", ") + std::string(entry.name);
        }
    }
    return names;
}

std::string sim_pin_text(int pin) {
    if (const char *name = sim_pin_board_name(pin)) {
        return name;
    }
    // Room for a name like "P2_05" and its terminator; the return copies it into a string before
    // the buffer goes away.
    char chip_name[8];
    sim_pin_name(pin, chip_name);
    return chip_name;
}
