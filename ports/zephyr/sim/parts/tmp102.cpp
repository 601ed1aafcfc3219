// A TMP102-class temperature sensor. As its datasheet has it: a pointer register chooses one of
// four 16-bit registers (temperature, configuration, T_LOW, T_HIGH), read most significant
// byte first, again and again while the read goes on; the pointer stays for later reads. The
// temperature is 12-bit two's complement in 1/16 degree, left-justified (13-bit with the
// extended-mode bit, whose value then ends in 1). Configuration at power-up 0x60A0; the
// resolution bits read 11 and the alert bit follows the thermostat. In shutdown the
// temperature register holds its last conversion until a one-shot.
//
// Fields: bus, address (0x48-0x4b, default 0x48), temperature (degrees, default 25).
// Commands: part NAME [temperature DEGREES].

#include <cstdio>
#include <cstring>

#include "ports/zephyr/sim/parts/i2c_device_base.h"

namespace {

enum : uint8_t { reg_temperature = 0, reg_config = 1, reg_low = 2, reg_high = 3 };
constexpr uint16_t config_reset = 0x60a0;
constexpr uint16_t config_writable = 0x9fd0; // OS, F1 F0, POL, TM, SD; CR1 CR0, EM
constexpr uint16_t config_resolution = 0x6000;
constexpr uint16_t config_alert = 0x0020;
constexpr uint16_t config_extended = 0x0010;
constexpr uint16_t config_shutdown = 0x0100;
constexpr uint16_t config_polarity = 0x0400;
constexpr uint16_t config_one_shot = 0x8000;

class tmp102_part_t : public sim_i2c_part_t {
public:
    void read(sim_fields_t &fields) override {
        read_bus(fields, 0x48, 0x48, 0x4b);
        std::string given = fields.text_or("temperature", "25");
        if (!sim_parse_number(given.c_str(), &degrees_)) {
            fields.fail("temperature", "'temperature' must be a number of degrees, not '" + given + "'");
        }
        convert();
    }

    bool addressed(bool read) override {
        index_ = 0;
        if (read && !(config_ & config_shutdown)) {
            convert(); // continuous conversion: the latest value
        }
        return true;
    }

    bool write(uint8_t byte) override {
        if (index_ == 0) {
            pointer_ = byte & 3;
        } else if (index_ == 1) {
            high_byte_ = byte;
        } else if (index_ == 2) {
            store((uint16_t)(high_byte_ << 8 | byte));
        }
        index_++;
        return true;
    }

    uint8_t read() override {
        uint16_t value = register_value(pointer_);
        return (index_++ % 2 == 0) ? (uint8_t)(value >> 8) : (uint8_t)value;
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        sim_i2c_guard_t guard;
        if (argc == 1) {
            sim_reply_printf(reply, "tmp102 at %s %g degrees", where().c_str(), degrees_);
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
    bool extended() const { return (config_ & config_extended) != 0; }

    // The temperature register's form of a temperature.
    uint16_t encode(double degrees) const {
        if (extended()) {
            return (uint16_t)((sim_fixed_point(degrees, 16, 13) << 3) | 1);
        }
        return (uint16_t)(sim_fixed_point(degrees, 16, 12) << 4);
    }

    int16_t as_sixteenths(uint16_t raw) const { return extended() ? (int16_t)raw >> 3 : (int16_t)raw >> 4; }

    void convert() {
        temperature_ = encode(degrees_);
        // Comparator: active from T_HIGH up, inactive again below T_LOW.
        int16_t t = as_sixteenths(temperature_);
        if (t >= as_sixteenths(high_)) {
            alert_ = true;
        } else if (t < as_sixteenths(low_)) {
            alert_ = false;
        }
    }

    void store(uint16_t value) {
        if (pointer_ == reg_config) {
            config_ = (uint16_t)((config_ & ~config_writable) | (value & config_writable));
            if ((config_ & config_shutdown) && (config_ & config_one_shot)) {
                convert(); // a one-shot conversion, done at once
            }
            config_ &= (uint16_t)~config_one_shot;
        } else if (pointer_ == reg_low) {
            low_ = value;
        } else if (pointer_ == reg_high) {
            high_ = value;
        }
    }

    uint16_t register_value(uint8_t reg) const {
        switch (reg) {
        case reg_temperature:
            return temperature_;
        case reg_config: {
            bool active_high = (config_ & config_polarity) != 0;
            bool pin_high = alert_ == active_high;
            return (uint16_t)(config_ | config_resolution | (pin_high ? config_alert : 0));
        }
        case reg_low:
            return low_;
        default:
            return high_;
        }
    }

    double degrees_ = 25;
    uint16_t temperature_ = 0;
    uint16_t config_ = config_reset & config_writable;
    uint16_t low_ = 0x4b00;  // 75 degrees
    uint16_t high_ = 0x5000; // 80 degrees
    bool alert_ = false;
    uint8_t pointer_ = reg_temperature;
    uint8_t high_byte_ = 0;
    int index_ = 0;
};

} // namespace

SIM_PART_KIND_DEFINE(tmp102_kind, "tmp102", tmp102_part_t);
