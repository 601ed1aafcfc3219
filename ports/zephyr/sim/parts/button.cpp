// A push button between a pin and ground ("to: ground", the default) or the supply: pressed,
// it drives the pin to that level; released, it leaves the pin alone. "pressed: true" holds
// it down from power-up. Commands: part NAME [press|release]; logs part events {pressed}.

#include <cstring>

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/wiring.h"

namespace {

class button_part_t : public sim_part_t {
public:
    void read(sim_fields_t &fields) override {
        pin_ = fields.pin("pin");
        level_ = fields.choice("to", {"ground", "supply"}, 0) ? SIM_PIN_HIGH : SIM_PIN_LOW;
        held_at_power_up_ = fields.flag("pressed", false);
    }

    // A reset keeps the pin's outside drive, so a button held through it stays held.
    void start(bool first_boot) override {
        if (first_boot && held_at_power_up_) {
            sim_pin_drive(pin_, level_);
        }
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        if (argc == 1) {
            sim_reply_printf(reply, "%s", pressed() ? "pressed" : "released");
            return true;
        }
        if (argc == 2 && (strcmp(argv[1], "press") == 0 || strcmp(argv[1], "release") == 0)) {
            bool press = strcmp(argv[1], "press") == 0;
            sim_pin_drive(pin_, press ? level_ : SIM_PIN_FREE);
            sim_event_t event;
            sim_part_event_begin(&event, this);
            sim_event_add_bool(&event, "pressed", press);
            sim_event_emit(&event);
            return true;
        }
        sim_reply_printf(reply, "usage: part %s [press|release]", name.c_str());
        return false;
    }

    std::string where() override {
        char pin_name[8];
        sim_pin_name(pin_, pin_name);
        return pin_name;
    }

private:
    bool pressed() {
        sim_pin_info_t info;
        sim_pin_info(pin_, &info);
        return info.drive == level_;
    }

    int pin_ = 0;
    sim_pin_drive_t level_ = SIM_PIN_LOW;
    bool held_at_power_up_ = false;
};

} // namespace

SIM_PART_KIND_DEFINE(button_kind, "button", button_part_t);
