// A jumper wire between two pins: "pins: [D0, D1]" joins their nets.

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/wiring.h"

namespace {

class jumper_part_t : public sim_part_t {
public:
    void read(sim_fields_t &fields) override { pins_ = fields.pins("pins", 2); }

    void start(bool) override { sim_pin_wire(pins_[0], pins_[1]); }

    std::string where() override {
        char a[8], b[8];
        sim_pin_name(pins_[0], a);
        sim_pin_name(pins_[1], b);
        return std::string(a) + " " + b;
    }

private:
    std::vector<int> pins_;
};

} // namespace

SIM_PART_KIND_DEFINE(jumper_kind, "jumper", jumper_part_t);
