// An LED on a pin: "active: high" for an LED from the pin to ground (lit while the pin is
// high), "active: low" for one from the supply to the pin. Its other end pulls the pin a
// little: an undriven pin reads the LED's dark level through it. Logs part events {on}.

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/wiring.h"

namespace {

class led_part_t : public sim_part_t {
public:
    void read(sim_fields_t &fields) override {
        pin_ = fields.pin("pin");
        active_ = fields.choice("active", {"low", "high"}, 1);
        fields.listen(pin_);
    }

    void start(bool) override {
        sim_pin_pull(pin_, active_ ? SIM_PIN_LOW : SIM_PIN_HIGH);
        on_ = sim_pin_level(pin_) == active_;
    }

    void level_changed(int, int level) override {
        bool on = level == active_;
        if (on != on_) {
            on_ = on;
            sim_event_t event;
            sim_part_event_begin(&event, this);
            sim_event_add_bool(&event, "on", on);
            sim_event_emit(&event);
        }
    }

    bool command(int argc, char **argv, sim_reply_t *reply) override {
        if (argc != 1) {
            return sim_part_t::command(argc, argv, reply);
        }
        sim_reply_printf(reply, "%s", on_ ? "on" : "off");
        return true;
    }

    std::string where() override {
        char name[8];
        sim_pin_name(pin_, name);
        return name;
    }

private:
    int pin_ = 0;
    int active_ = 1;
    bool on_ = false;
};

} // namespace

SIM_PART_KIND_DEFINE(led_kind, "led", led_part_t);
