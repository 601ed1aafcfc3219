// Every pin change in the event log ("pin" and "pin_conflict" events), and what a reset keeps
// of the pins: what the world outside drives and how pins are wired stay as they were; the
// chip's own configuration starts anew, and the pins whose level that changes are logged.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/sim/pin_levels.h"

namespace {

void log_level(void *, int pin, int level) {
    char name[8];
    sim_pin_name(pin, name);
    sim_event_t event;
    sim_event_begin(&event, "pin");
    sim_event_add_str(&event, "pin", name);
    sim_event_add_int(&event, "level", level);
    sim_event_emit(&event);
}

void log_conflict(void *, int net, const char *drivers) {
    char name[8];
    sim_pin_name(net, name);
    sim_event_t event;
    sim_event_begin(&event, "pin_conflict");
    sim_event_add_str(&event, "pin", name);
    sim_event_add_str(&event, "drivers", drivers);
    sim_event_emit(&event);
}

const sim_pin_watcher_t watcher = {log_level, log_conflict, nullptr};

// The levels before the reset, when one carried them.
bool have_levels_before = false;
uint8_t levels_before[SIM_PIN_COUNT];

// Appends to a fixed buffer, keeping it terminated; what does not fit is dropped.
struct text_out_t {
    char *at;
    size_t left;
};

void put(text_out_t *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void put(text_out_t *out, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = out->left > 0 ? vsnprintf(out->at, out->left, fmt, args) : 0;
    va_end(args);
    size_t used = n < 0 ? 0 : (size_t)n < out->left ? (size_t)n : out->left - 1;
    out->at += used;
    out->left -= used;
}

// "L<levels>/D<pin>=<level>,.../N<net>+<pin>,..."
void carry(char *buffer, size_t size) {
    text_out_t out = {buffer, size};
    uint8_t levels[SIM_PIN_COUNT];
    char text[SIM_PIN_LEVELS_TEXT];
    sim_pin_levels_now(levels);
    sim_pin_levels_encode(levels, text);
    put(&out, "L%s/D", text);
    const char *comma = "";
    sim_pin_info_t info;
    for (int i = 0; i < SIM_PIN_COUNT; i++) {
        sim_pin_info(i, &info);
        if (info.drive != SIM_PIN_FREE) {
            put(&out, "%s%d=%d", comma, i, (int)info.drive);
            comma = ",";
        }
    }
    put(&out, "/N");
    comma = "";
    for (int i = 0; i < SIM_PIN_COUNT; i++) {
        sim_pin_info(i, &info);
        if (info.net != i) {
            put(&out, "%s%d+%d", comma, info.net, i);
            comma = ",";
        }
    }
}

bool resume(const char *text) {
    if (text[0] != 'L') {
        return true; // nothing carried
    }
    const char *at = sim_pin_levels_decode(text + 1, levels_before);
    have_levels_before = true;
    if (strncmp(at, "/D", 2) == 0) {
        at += 2;
        while (*at >= '0' && *at <= '9') {
            char *end = nullptr;
            long pin = strtol(at, &end, 10);
            if (*end != '=') {
                break;
            }
            long level = strtol(end + 1, &end, 10);
            sim_pin_drive((int)pin, level ? SIM_PIN_HIGH : SIM_PIN_LOW);
            at = *end == ',' ? end + 1 : end;
        }
    }
    if (strncmp(at, "/N", 2) == 0) {
        at += 2;
        while (*at >= '0' && *at <= '9') {
            char *end = nullptr;
            long a = strtol(at, &end, 10);
            if (*end != '+') {
                break;
            }
            long b = strtol(end + 1, &end, 10);
            sim_pin_wire((int)a, (int)b);
            at = *end == ',' ? end + 1 : end;
        }
    }
    return true;
}

void start() {
    if (have_levels_before) {
        for (int i = 0; i < SIM_PIN_COUNT; i++) {
            int level = sim_pin_level(i);
            if (level != levels_before[i]) {
                log_level(nullptr, i, level);
            }
        }
    }
    sim_pins_watch(&watcher);
}

} // namespace

SIM_BOARD_HOOK_DEFINE(pin_events_hook, 20, "pins", nullptr, nullptr, carry, resume, start);
