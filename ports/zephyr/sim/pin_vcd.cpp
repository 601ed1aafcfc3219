// The pins as a waveform: --vcd FILE writes every level change in the value change dump
// format that waveform viewers and logic analysers read. Time is the board time in ticks of
// 100 us; the chip's pins are in the scope "mcu", the board's names for them in "board". The
// file runs on across resets.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/sim_host.h"
#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/sim/pin_levels.h"
#include "ports/zephyr/sim/pin_names.h"
#include "ports/zephyr/sim/pin_vcd.h"

namespace {

const char *option_path = nullptr;
const char *default_path = nullptr;
int vcd_fd = -1;
int64_t last_time = -1;
uint8_t written[SIM_PIN_COUNT];

// Signals: the chip's pins, then each board name with a signal of its own (viewers differ on
// signals that share an identifier).
constexpr int max_signals = SIM_PIN_COUNT + 96;
int signal_pin[max_signals];
int signal_count = 0;

// Identifiers are printable characters: one for the first 94 signals, two for the rest.
void identifier(int signal, char out[3]) {
    out[0] = (char)(33 + signal % 94);
    out[1] = signal >= 94 ? (char)(33 + signal / 94) : 0;
    out[2] = 0;
}

void add_board_signal(const char *, int pin, void *) {
    if (signal_count < max_signals) {
        signal_pin[signal_count++] = pin;
    }
}

void list_signals() {
    signal_count = 0;
    for (int pin = 0; pin < SIM_PIN_COUNT; pin++) {
        signal_pin[signal_count++] = pin;
    }
    sim_pin_foreach_board_name(add_board_signal, nullptr);
}

void write_text(const char *text) { sim_write_all(vcd_fd, text, strlen(text)); }

// The pin's signal and those of its board names.
void write_value(int pin, int level) {
    for (int signal = 0; signal < signal_count; signal++) {
        if (signal_pin[signal] == pin) {
            char line[8];
            char id[3];
            identifier(signal, id);
            snprintf(line, sizeof line, "%d%s\n", level, id);
            write_text(line);
        }
    }
    written[pin] = (uint8_t)level;
}

void write_time(int64_t t) {
    if (t != last_time) {
        char line[32];
        snprintf(line, sizeof line, "#%" PRId64 "\n", t);
        write_text(line);
        last_time = t;
    }
}

void level_changed(void *, int pin, int level) {
    write_time(sim_board_time());
    write_value(pin, level);
}

const sim_pin_watcher_t watcher = {level_changed, nullptr, nullptr};

void declare(int signal, const char *name) {
    char line[96];
    char id[3];
    identifier(signal, id);
    snprintf(line, sizeof line, "$var wire 1 %s %s $end\n", id, name);
    write_text(line);
}

struct board_signal_counter_t {
    int next;
};

void declare_board_name(const char *name, int, void *arg) {
    board_signal_counter_t *counter = (board_signal_counter_t *)arg;
    if (counter->next < signal_count) {
        declare(counter->next++, name);
    }
}

void write_header() {
    write_text("$comment Lodestone simulated board: pin levels $end\n$timescale 100 us $end\n$scope module mcu $end\n");
    for (int pin = 0; pin < SIM_PIN_COUNT; pin++) {
        char name[8];
        sim_pin_name(pin, name);
        declare(pin, name);
    }
    write_text("$upscope $end\n$scope module board $end\n");
    board_signal_counter_t counter = {SIM_PIN_COUNT};
    sim_pin_foreach_board_name(declare_board_name, &counter);
    write_text("$upscope $end\n$enddefinitions $end\n");
    write_time(0);
    write_text("$dumpvars\n");
    for (int pin = 0; pin < SIM_PIN_COUNT; pin++) {
        write_value(pin, sim_pin_level(pin));
    }
    write_text("$end\n");
}

const char *path() { return option_path != nullptr ? option_path : default_path; }

bool apply_vcd(const char *value) { return (option_path = value), true; }

SIM_OPTION_DEFINE(option_vcd, "--vcd", "FILE", apply_vcd, "write the pins' levels as a waveform (VCD) to FILE");

bool power_up() {
    if (path() == nullptr) {
        return true;
    }
    list_signals();
    vcd_fd = open(path(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (vcd_fd < 0) {
        fprintf(stderr, "lodestone: cannot open %s: %s\n", path(), strerror(errno));
        return false;
    }
    write_header();
    return true;
}

// "FD/LAST_TIME/LEVELS" (the levels last written).
void carry(char *out, size_t size) {
    if (vcd_fd < 0) {
        snprintf(out, size, "-");
        return;
    }
    fcntl(vcd_fd, F_SETFD, 0);
    char levels[SIM_PIN_LEVELS_TEXT];
    sim_pin_levels_encode(written, levels);
    snprintf(out, size, "%d/%" PRId64 "/%s", vcd_fd, last_time, levels);
}

bool resume(const char *text) {
    char *end = nullptr;
    long fd = strtol(text, &end, 10);
    if (end == text || *end != '/') {
        return true; // not writing
    }
    last_time = strtoll(end + 1, &end, 10);
    sim_pin_levels_decode(*end == '/' ? end + 1 : "", written);
    vcd_fd = (int)fd;
    fcntl(vcd_fd, F_SETFD, FD_CLOEXEC);
    list_signals();
    return true;
}

// After a reset the chip's pins start anew: the levels that changed are written first.
void start() {
    if (vcd_fd < 0) {
        return;
    }
    for (int pin = 0; pin < SIM_PIN_COUNT; pin++) {
        int level = sim_pin_level(pin);
        if (level != written[pin]) {
            level_changed(nullptr, pin, level);
        }
    }
    sim_pins_watch(&watcher);
}

} // namespace

void sim_vcd_set_default_path(const char *file) { default_path = file; }

SIM_BOARD_HOOK_DEFINE(pin_vcd_hook, 30, "vcd", nullptr, power_up, carry, resume, start);
