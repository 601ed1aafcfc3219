// --spi-log FILE: every SPI transfer drawn on the clock and data lines, with the chip-select
// and data/command pins of the attached parts, as a value change dump (time in ns), which
// sigrok's SPI decoder reads:
//   sigrok-cli -I vcd:compress=1000 -i FILE -P spi:clk=sclk:mosi=mosi:miso=miso:cs=cs_D10
// Edges follow the transfer's clock polarity and phase; a transfer starts at the board time it
// began, or right after the one before.

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/rtos/sim_pins.h"
#include "lib/rtos/sim_spi.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/bus_names.h"
#include "ports/zephyr/sim/bus_logs.h"
#include "ports/zephyr/sim/bus_vcd.h"
#include "ports/zephyr/sim/event_log.h"

namespace {

constexpr int64_t ns_per_tick = 100000;

const char *option_path = nullptr;
const char *default_path = nullptr;
sim_bus_vcd_t vcd;
int sclk, mosi, miso;
// The pins drawn beside the bus, and their signals.
int pin_signal[SIM_PIN_COUNT];

void declare_pin(int pin, const char *role) {
    if (pin >= 0 && pin_signal[pin] < 0) {
        pin_signal[pin] = vcd.add_signal("pins", std::string(role) + "_" + sim_pin_text(pin), sim_pin_level(pin));
    }
}

void declare() {
    sclk = vcd.add_signal("spi", "sclk", 0);
    mosi = vcd.add_signal("spi", "mosi", 0);
    miso = vcd.add_signal("spi", "miso", 1);
    for (int &signal : pin_signal) {
        signal = -1;
    }
    for (int b = 0; b < SIM_SPI_BUS_COUNT; b++) {
        int cs, dc;
        for (int i = 0; sim_spi_peripheral_pins(sim_spi_bus(b), i, &cs, &dc) == 0; i++) {
            declare_pin(cs, "cs");
            declare_pin(dc, "dc");
        }
    }
}

int64_t at_least_now(int64_t t) { return t > vcd.now() ? t : vcd.now(); }

void level_changed(void *, int pin, int level) {
    if (pin_signal[pin] < 0) {
        return;
    }
    vcd.lock();
    vcd.set(pin_signal[pin], level, at_least_now(sim_board_time() * ns_per_tick) + 1);
    vcd.unlock();
}

const sim_pin_watcher_t pin_watcher = {level_changed, nullptr, nullptr};

uint32_t frame_at(const uint8_t *bytes, size_t index, size_t frame_bytes) {
    uint32_t value = 0;
    for (size_t k = 0; k < frame_bytes; k++) {
        value |= (uint32_t)bytes[index * frame_bytes + k] << (8 * k);
    }
    return value;
}

void transfer(void *, const sim_spi_transfer_t *t) {
    vcd.lock();
    int bits = (int)SPI_WORD_SIZE_GET(t->operation);
    size_t frame_bytes = bits > 8 ? 2 : 1;
    int cpol = (t->operation & SPI_MODE_CPOL) ? 1 : 0;
    bool cpha = (t->operation & SPI_MODE_CPHA) != 0;
    bool lsb_first = (t->operation & SPI_TRANSFER_LSB) != 0;
    int64_t h = 500000000 / t->frequency;
    h = h > 0 ? h : 1;
    int64_t now = at_least_now(sim_board_time_at(t->start) * ns_per_tick) + h;
    vcd.set(sclk, cpol, now);
    for (size_t f = 0; f < t->frames; f++) {
        uint32_t out = frame_at(t->mosi, f, frame_bytes), in = frame_at(t->miso, f, frame_bytes);
        for (int i = 0; i < bits; i++) {
            int bit = lsb_first ? i : bits - 1 - i;
            // Phase 0: data first, sampled on the leading edge; phase 1: data on the leading
            // edge, sampled on the trailing one.
            if (!cpha) {
                now += h;
                vcd.set(mosi, (out >> bit) & 1, now);
                vcd.set(miso, (in >> bit) & 1, now);
            }
            now += cpha ? h : h / 2 + 1;
            vcd.set(sclk, !cpol, now);
            if (cpha) {
                vcd.set(mosi, (out >> bit) & 1, now);
                vcd.set(miso, (in >> bit) & 1, now);
            }
            now += h;
            vcd.set(sclk, cpol, now);
        }
    }
    vcd.idle_until(now + h);
    vcd.unlock();
}

const sim_spi_watcher_t watcher = {transfer, nullptr};

const char *path() { return option_path != nullptr ? option_path : default_path; }

bool apply_spi_log(const char *value) { return (option_path = value), true; }

SIM_OPTION_DEFINE(option_spi_log, "--spi-log", "FILE", apply_spi_log,
                  "write every SPI transfer to FILE as a waveform (VCD) that sigrok decodes");

bool power_up() { return path() == nullptr || vcd.open(path()); }

void carry(char *out, size_t size) { snprintf(out, size, "%s", vcd.carry().c_str()); }

std::string carried;

bool resume(const char *text) {
    carried = strcmp(text, "-") != 0 ? text : "";
    return true;
}

// The parts are attached by now (the wiring's hook starts first), so their pins are known.
void start() {
    if (!carried.empty()) {
        declare();
        vcd.resume(carried);
    } else if (vcd.is_open()) {
        declare();
        vcd.write_header("SPI bus", "1 ns");
    }
    if (vcd.is_open()) {
        sim_spi_watch(&watcher);
        sim_pins_watch(&pin_watcher);
    }
}

} // namespace

void sim_spi_log_set_default_path(const char *file) { default_path = file; }

SIM_BOARD_HOOK_DEFINE(spi_log_hook, 45, "spilog", nullptr, power_up, carry, resume, start);
