// The buses in the event log: an "i2c" event for every I2C transfer (its messages with their
// flags and bytes, and the result) and an "spi" event for every SPI transfer (configuration,
// the devices selected, the bytes both ways, the result).

#include <cinttypes>
#include <cstdio>
#include <string>

#include "lib/rtos/sim_i2c.h"
#include "lib/rtos/sim_spi.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/bus_names.h"
#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/sim/hex_text.h"

namespace {

// Bytes shown in an event; the length field always tells them all.
constexpr size_t shown_bytes = 64;

void i2c_transfer(void *, const sim_i2c_transfer_t *t) {
    std::string messages = "[";
    for (uint8_t i = 0; i < t->num_msgs; i++) {
        const i2c_msg &m = t->msgs[i];
        char head[64];
        snprintf(head, sizeof head, "%s{\"flags\":%u,\"length\":%" PRIu32 ",\"bytes\":\"", i ? "," : "",
                 (unsigned)m.flags, m.len);
        messages += head + sim_hex(m.buf, m.len, shown_bytes);
        messages += "\"}";
    }
    messages += "]";
    sim_event_t event;
    sim_event_begin(&event, "i2c");
    sim_event_add_str(&event, "bus", t->bus->name);
    sim_event_add_int(&event, "address", t->address);
    sim_event_add_json(&event, "messages", messages.c_str());
    sim_event_add_int(&event, "result", t->result);
    sim_event_emit(&event);
}

std::string selected_pins(const sim_spi_transfer_t *t) {
    std::string pins;
    for (int i = 0; i < 32; i++) {
        int cs = -1, dc = -1;
        if ((t->selected & (1u << i)) && sim_spi_peripheral_pins(t->bus, i, &cs, &dc) == 0) {
            if (!pins.empty()) {
                pins += ",";
            }
            pins += cs < 0 ? std::string("-") : sim_pin_text(cs);
        }
    }
    return pins;
}

void spi_transfer(void *, const sim_spi_transfer_t *t) {
    std::string mosi = sim_hex(t->mosi, t->length, shown_bytes), miso = sim_hex(t->miso, t->length, shown_bytes);
    sim_event_t event;
    sim_event_begin(&event, "spi");
    sim_event_add_str(&event, "bus", t->bus->name);
    sim_event_add_int(&event, "frequency", t->frequency);
    sim_event_add_int(&event, "operation", t->operation);
    sim_event_add_bool(&event, "reconfigured", t->reconfigured);
    sim_event_add_str(&event, "selected", selected_pins(t).c_str());
    sim_event_add_int(&event, "length", (int64_t)t->length);
    sim_event_add_str(&event, "mosi", mosi.c_str());
    sim_event_add_str(&event, "miso", miso.c_str());
    sim_event_add_int(&event, "result", t->result);
    sim_event_emit(&event);
}

const sim_i2c_watcher_t i2c_watcher = {i2c_transfer, nullptr};
const sim_spi_watcher_t spi_watcher = {spi_transfer, nullptr};

void start() {
    sim_i2c_watch(&i2c_watcher);
    sim_spi_watch(&spi_watcher);
}

} // namespace

SIM_BOARD_HOOK_DEFINE(bus_events_hook, 50, nullptr, nullptr, nullptr, nullptr, nullptr, start);
