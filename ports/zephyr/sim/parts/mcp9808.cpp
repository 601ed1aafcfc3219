// An MCP9808-class temperature sensor. As its datasheet has it: a pointer register (its low four
// bits) chooses configuration (0x01), T_UPPER, T_LOWER, T_CRIT (0x02-0x04, 0.25 degree steps,
// bits 12-2), the ambient temperature T_A (0x05: flags in bits 15-13 for >= T_CRIT, > T_UPPER
// and < T_LOWER, sign in bit 12, 1/16 degree below), the manufacturer id 0x0054 (0x06), the
// device id and revision 0x0400 (0x07), all 16-bit and most significant byte first, and the
// 8-bit resolution register (0x08: 0.5 to 0.0625 degree, 0x03 at power-up).
//
// Fields: bus, address (0x18-0x1f, default 0x18), temperature (degrees, default 25).
// Commands: part NAME [temperature DEGREES].

#include <cstdio>
#include <cstring>

#include "ports/zephyr/sim/parts/i2c_device_base.h"

namespace {

enum : uint8_t {
    reg_config = 1,
    reg_upper = 2,
    reg_lower = 3,
    reg_critical = 4,
    reg_ambient = 5,
    reg_manufacturer = 6,
    reg_device = 7,
    reg_resolution = 8,
};
constexpr uint16_t limit_mask = 0x1ffc;
constexpr uint16_t config_mask = 0x07df; // the interrupt-clear bit always reads 0

class mcp9808_part_t : public sim_i2c_part_t {
public:
    void read(sim_fields_t &fields) override {
        read_bus(fields, 0x18, 0x18, 0x1f);
        std::string given = fields.text_or("temperature", "25");
        if (!sim_parse_number(given.c_str(), &degrees_)) {
            fields.fail("temperature", "'temperature' must be a number of degrees, not '" + given + "'");
        }
    }

    bool addressed(bool) override {
        index_ = 0;
        return true;
    }

    bool write(uint8_t byte) override {
        if (index_ == 0) {
            pointer_ = byte & 0x0f;
        } else if (pointer_ == reg_resolution && index_ == 1) {
            resolution_ = byte & 3;
        } else if (index_ == 1) {
            high_byte_ = byte;
        } else if (index_ == 2) {
            store((uint16_t)(high_byte_ << 8 | byte));
        }
        index_++;
        return true;
    }

    uint8_t read() override {
        if (pointer_ == reg_resolution) {
            return resolution_;
        }
        uint16_t value = register_value(pointer_);
        return (index_++ % 2 == 0) ? (uint8_t)(value >> 8) : (uint8_t)value;
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        sim_i2c_guard_t guard;
        if (argc == 1) {
            sim_reply_printf(reply, "mcp9808 at %s %g degrees", where().c_str(), degrees_);
            return true;
        }
        double degrees;
        if (argc == 3 && strcmp(argv[1], "temperature") == 0 && sim_parse_number(argv[2], &degrees)) {
            degrees_ = degrees;
            return true;
        }
        sim_reply_printf(reply, "usage: part %s [temperature DEGREES]", name.c_str());
        return false;
    }

private:
    void store(uint16_t value) {
        if (pointer_ == reg_config) {
            config_ = value & config_mask;
        } else if (pointer_ >= reg_upper && pointer_ <= reg_critical) {
            limits_[pointer_ - reg_upper] = value & limit_mask;
        }
    }

    // A 13-bit two's complement value (sign in bit 12) as a signed number of sixteenths.
    static int32_t sixteenths(uint16_t value) {
        int32_t v = value & 0x1fff;
        return v & 0x1000 ? v - 0x2000 : v;
    }

    uint16_t ambient() const {
        int32_t t = sim_fixed_point(degrees_, 16, 13);
        // Coarser resolutions leave the low bits at zero.
        t &= ~((1 << (3 - resolution_)) - 1);
        uint16_t value = (uint16_t)(t & 0x1fff);
        if (t >= sixteenths(limits_[reg_critical - reg_upper])) {
            value |= 0x8000;
        }
        if (t > sixteenths(limits_[0])) {
            value |= 0x4000;
        }
        if (t < sixteenths(limits_[1])) {
            value |= 0x2000;
        }
        return value;
    }

    uint16_t register_value(uint8_t reg) const {
        switch (reg) {
        case reg_config:
            return config_;
        case reg_upper:
        case reg_lower:
        case reg_critical:
            return limits_[reg - reg_upper];
        case reg_ambient:
            return ambient();
        case reg_manufacturer:
            return 0x0054;
        case reg_device:
            return 0x0400;
        default:
            return 0;
        }
    }

    double degrees_ = 25;
    uint16_t config_ = 0;
    uint16_t limits_[3] = {0, 0, 0};
    uint8_t resolution_ = 3;
    uint8_t pointer_ = 0;
    uint8_t high_byte_ = 0;
    int index_ = 0;
};

} // namespace

SIM_PART_KIND_DEFINE(mcp9808_kind, "mcp9808", mcp9808_part_t);
