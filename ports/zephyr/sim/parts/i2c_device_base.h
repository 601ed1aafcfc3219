// What the parts on an I2C bus share: the fields "bus" (a board or device name, the board's
// I2C by default) and "address", claimed when the file is read so that two parts on one
// address are refused with the line; attaching at start; the commands' lock.
#pragma once

#include <cstdint>
#include <string>

#include "lib/rtos/sim_i2c.h"
#include "ports/zephyr/sim/wiring.h"

class sim_i2c_part_t : public sim_part_t, public sim_i2c_target_t {
public:
    void start(bool first_boot) override;
    std::string where() override;

protected:
    // Reads "bus" and "address" (low..high, default_address when absent).
    void read_bus(sim_fields_t &fields, uint16_t default_address, uint16_t low, uint16_t high);

    const device *bus_ = nullptr;
    uint16_t address_ = 0;
};

// Holds the I2C lock for a command that changes a part the bus may be talking to.
class sim_i2c_guard_t {
public:
    sim_i2c_guard_t() { sim_i2c_lock(); }
    ~sim_i2c_guard_t() { sim_i2c_unlock(); }
    sim_i2c_guard_t(const sim_i2c_guard_t &) = delete;
    sim_i2c_guard_t &operator=(const sim_i2c_guard_t &) = delete;
};

// Two's complement fixed point: degrees in units of 1/scale, clamped to the bits the register
// has (sign included).
int32_t sim_fixed_point(double degrees, int scale, int bits);
// Parses a number for a command ("-12.5"); false when it is not one.
bool sim_parse_number(const char *text, double *value);
