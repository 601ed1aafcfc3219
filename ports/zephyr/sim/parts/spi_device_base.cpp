// The SPI parts' shared fields.

#include "ports/zephyr/sim/parts/spi_device_base.h"

#include <map>

#include "ports/zephyr/sim/bus_names.h"

namespace {
// bus -> the parts this boot's file puts on it.
std::map<const device *, int> part_counts;
} // namespace

void sim_spi_part_t::read_bus(sim_fields_t &fields, bool has_data_command) {
    std::string bus_name = fields.text_or("bus", "SPI");
    bus_ = sim_bus_lookup(SIM_BUS_SPI, bus_name.c_str());
    if (bus_ == nullptr) {
        fields.fail("bus", "no SPI bus '" + bus_name + "' (buses: " + sim_bus_names(SIM_BUS_SPI) + ")");
    }
    // A bus seen for the first time counts from zero. The count is raised before the comparison,
    // so exactly SIM_SPI_MAX_PERIPHERALS parts fit and the next one fails.
    if (++part_counts[bus_] > SIM_SPI_MAX_PERIPHERALS) {
        fields.fail(nullptr, std::string(bus_->name) + " takes " + std::to_string(SIM_SPI_MAX_PERIPHERALS) +
                                 " parts at most");
    }
    cs_pin_ = fields.pin("cs");
    cs_active_ = fields.choice("cs_active", {"low", "high"}, 0);
    // Otherwise dc_pin_ keeps its -1, which start passes on and where() takes as no such pin.
    if (has_data_command && fields.has("dc")) {
        dc_pin_ = fields.pin("dc");
    }
}

// Needs the bus and pins from read_bus, so reading comes first.
void sim_spi_part_t::start(bool) { sim_spi_attach(bus_, this, cs_pin_, cs_active_, dc_pin_); }

std::string sim_spi_part_t::where() {
    std::string text = std::string(bus_->name) + " cs=" + sim_pin_text(cs_pin_);
    return dc_pin_ >= 0 ? text + " dc=" + sim_pin_text(dc_pin_) : text;
}
