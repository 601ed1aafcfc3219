// What the parts on an SPI bus share: the fields "bus" (the board's SPI by default), "cs" (the
// chip-select pin, required; "cs_active": low by default) and, for parts that have one, "dc"
// (the data/command pin); attaching at start; the commands' lock.
#pragma once

#include <string>

#include "lib/rtos/sim_spi.h"
#include "ports/zephyr/sim/wiring.h"

class sim_spi_part_t : public sim_part_t, public sim_spi_peripheral_t {
public:
    void start(bool first_boot) override;
    std::string where() override;

protected:
    void read_bus(sim_fields_t &fields, bool has_data_command);

    const device *bus_ = nullptr;
    int cs_pin_ = -1;
    int cs_active_ = 0;
    int dc_pin_ = -1;
};

class sim_spi_guard_t {
public:
    sim_spi_guard_t() { sim_spi_lock(); }
    ~sim_spi_guard_t() { sim_spi_unlock(); }
    sim_spi_guard_t(const sim_spi_guard_t &) = delete;
    sim_spi_guard_t &operator=(const sim_spi_guard_t &) = delete;
};
