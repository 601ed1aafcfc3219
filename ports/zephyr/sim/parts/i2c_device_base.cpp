// The I2C parts' shared fields, claims and helpers.

#include "ports/zephyr/sim/parts/i2c_device_base.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "ports/zephyr/sim/bus_names.h"

namespace {
// (bus, address) -> the part that claimed it, for this boot's file.
std::map<std::pair<const device *, uint16_t>, sim_part_t *> claims;
} // namespace

// Must run from the part's read, before start() and where(), which use the bus_ and address_ set
// here.
void sim_i2c_part_t::read_bus(sim_fields_t &fields, uint16_t default_address, uint16_t low, uint16_t high) {
    std::string bus_name = fields.text_or("bus", "I2C");
    bus_ = sim_bus_lookup(SIM_BUS_I2C, bus_name.c_str());
    if (bus_ == nullptr) {
        fields.fail("bus", "no I2C bus '" + bus_name + "' (buses: " + sim_bus_names(SIM_BUS_I2C) + ")");
    }
    // Addresses are read over any 16 bits and checked here, so that the range is told in hex.
    int64_t address = fields.integer("address", 0, 0xffff, default_address);
    if (address < low || address > high) {
        char range[40];
        snprintf(range, sizeof range, "from 0x%02x to 0x%02x", low, high);
        fields.fail("address", std::string("'address' must be ") + range + ", not " + fields.text("address"));
    }
    address_ = (uint16_t)address;
    // The key pairs bus with address, so 0x50 on two different buses is no clash, while two parts
    // at 0x50 on one bus are.
    auto claimed = claims.find({bus_, address_});
    if (claimed != claims.end()) {
        char text[8];
        snprintf(text, sizeof text, "0x%02x", address_);
        // With no "address" field the clash comes from the default, so there is no field to blame
        // and nullptr is passed.
        fields.fail(fields.has("address") ? "address" : nullptr,
                    std::string("address ") + text + " on " + bus_->name + " is used by the part '" +
                        claimed->second->name + "' (line " + std::to_string(claimed->second->line) + ") already");
    }
    claims[{bus_, address_}] = this;
}

void sim_i2c_part_t::start(bool) { sim_i2c_attach(bus_, address_, this); }

std::string sim_i2c_part_t::where() {
    char text[40];
    snprintf(text, sizeof text, "%s 0x%02x", bus_->name, address_);
    return text;
}

// Rounds to the nearest unit first, then clamps to -2^(bits-1)..2^(bits-1)-1. With scale 16 and
// bits 13, 25 degrees gives 400, while 300 degrees gives 4800 and is held at 4095.
int32_t sim_fixed_point(double degrees, int scale, int bits) {
    double units = std::round(degrees * scale);
    double top = std::ldexp(1.0, bits - 1);
    units = units > top - 1 ? top - 1 : units < -top ? -top : units;
    return (int32_t)units;
}

bool sim_parse_number(const char *text, double *value) {
    char *end = nullptr;
    *value = strtod(text, &end);
    // The whole text must be a number: empty text leaves end at text, "12x" leaves an unread "x",
    // and "nan", "inf" or an overflowing "1e999" is not finite. *value is written even on failure,
    // so callers that must keep an old value parse into a local.
    return end != text && *end == 0 && std::isfinite(*value);
}
