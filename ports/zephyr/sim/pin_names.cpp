// The board's pin names, from the list the board module is built from.

#include "ports/zephyr/sim/pin_names.h"

#include <strings.h>

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/board/board_pins.h"

namespace {

struct board_name_t {
    const char *name;
    int pin;
};

// Pins are numbered straight through the ports, 32 to a port: port 1, number 5 becomes 37.
#define BOARD_NAME_ENTRY(q, port, number) {BOARD_PIN_NAME_TEXT(q), (port) * 32 + (number)},
constexpr board_name_t board_names[] = {BOARD_PINS(BOARD_NAME_ENTRY)};
#undef BOARD_NAME_ENTRY

} // namespace

// The chip's own names are tried first, so a board name that also parses as one would never be
// reached in the table.
int sim_pin_lookup(const char *name) {
    int pin = sim_pin_parse(name);
    if (pin >= 0) {
        return pin;
    }
    for (const board_name_t &entry : board_names) {
        if (strcasecmp(entry.name, name) == 0) {
            return entry.pin;
        }
    }
    return -1;
}

// Several board names may stand for one pin; the search stops at the first, so the order of
// BOARD_PINS decides which is returned.
const char *sim_pin_board_name(int pin) {
    for (const board_name_t &entry : board_names) {
        if (entry.pin == pin) {
            return entry.name;
        }
    }
    return nullptr;
}

// A pin with several names is passed to fn once for each of them.
void sim_pin_foreach_board_name(void (*fn)(const char *name, int pin, void *arg), void *arg) {
    for (const board_name_t &entry : board_names) {
        fn(entry.name, entry.pin, arg);
    }
}
