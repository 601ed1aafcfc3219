// --i2c-log FILE: every I2C transfer drawn on its bus's clock and data lines as a value change
// dump (time in units of 100 ns), which sigrok's I2C decoder reads:
//   sigrok-cli -I vcd -i FILE -P i2c:scl=flexcomm2_lpi2c2_scl:sda=flexcomm2_lpi2c2_sda
// A transfer starts at the board time it began, or right after the one before.

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/rtos/sim_i2c.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/bus_logs.h"
#include "ports/zephyr/sim/bus_vcd.h"
#include "ports/zephyr/sim/event_log.h"

namespace {

// File time units per board tick (100 us in units of 100 ns).
constexpr int64_t units_per_tick = 1000;
constexpr int64_t units_per_second = 10000000;

const char *option_path = nullptr;
const char *default_path = nullptr;
sim_bus_vcd_t vcd;
int scl[SIM_I2C_BUS_COUNT], sda[SIM_I2C_BUS_COUNT];

void declare() {
    for (int b = 0; b < SIM_I2C_BUS_COUNT; b++) {
        std::string name = sim_i2c_bus(b)->name;
        scl[b] = vcd.add_signal(name, name + "_scl", 1);
        sda[b] = vcd.add_signal(name, name + "_sda", 1);
    }
}

// Draws one transfer from time t in quarter bit times of q units.
struct drawing_t {
    int scl, sda;
    int64_t t, q;

    void step(int line, int level) {
        t += q;
        vcd.set(line, level, t);
    }
    void bit(int level) {
        step(sda, level);
        step(scl, 1);
        step(scl, 0);
        t += q;
    }
    void start() {
        if (vcd.level(scl) == 0) { // a repeated start: both lines up first
            step(sda, 1);
            step(scl, 1);
        }
        step(sda, 0);
        step(scl, 0);
    }
    void byte(uint8_t value, bool ack) {
        for (int i = 7; i >= 0; i--) {
            bit((value >> i) & 1);
        }
        bit(ack ? 0 : 1);
    }
    void stop() {
        step(sda, 0);
        step(scl, 1);
        step(sda, 1);
    }
};

void transfer(void *, const sim_i2c_transfer_t *t) {
    int b = sim_i2c_bus_index(t->bus);
    if (b < 0 || t->symbol_count == 0) {
        return;
    }
    vcd.lock();
    int64_t q = units_per_second / t->frequency / 4;
    int64_t begin = sim_board_time_at(t->start) * units_per_tick;
    drawing_t d = {scl[b], sda[b], begin > vcd.now() + q ? begin : vcd.now() + q, q > 0 ? q : 1};
    for (size_t i = 0; i < t->symbol_count; i++) {
        const sim_i2c_symbol_t &s = t->symbols[i];
        switch (s.kind) {
        case SIM_I2C_START:
            d.start();
            break;
        case SIM_I2C_ADDRESS:
        case SIM_I2C_DATA:
            d.byte(s.byte, s.ack);
            break;
        case SIM_I2C_STOP:
            d.stop();
            break;
        }
    }
    vcd.idle_until(d.t + 4 * d.q);
    vcd.unlock();
}

const sim_i2c_watcher_t watcher = {transfer, nullptr};

const char *path() { return option_path != nullptr ? option_path : default_path; }

bool apply_i2c_log(const char *value) { return (option_path = value), true; }

SIM_OPTION_DEFINE(option_i2c_log, "--i2c-log", "FILE", apply_i2c_log,
                  "write every I2C transfer to FILE as a waveform (VCD) that sigrok decodes");

bool power_up() {
    if (path() == nullptr) {
        return true;
    }
    if (!vcd.open(path())) {
        return false;
    }
    declare();
    vcd.write_header("I2C buses", "100 ns");
    return true;
}

void carry(char *out, size_t size) { snprintf(out, size, "%s", vcd.carry().c_str()); }

bool resume(const char *text) {
    if (strcmp(text, "-") != 0 && text[0] != 0) {
        declare();
        vcd.resume(text);
    }
    return true;
}

void start() {
    if (vcd.is_open()) {
        sim_i2c_watch(&watcher);
    }
}

} // namespace

void sim_i2c_log_set_default_path(const char *file) { default_path = file; }

SIM_BOARD_HOOK_DEFINE(i2c_log_hook, 31, "i2clog", nullptr, power_up, carry, resume, start);
