// The simulated board's pin bank, behind the GPIO port devices: 6 ports of 32 pins, numbered
// port * 32 + pin. Each pin has its configuration (with the chip's own pull), its output latch,
// and what the world beyond the chip does to it: an outside drive (low, high or nothing) and an
// outside pull (a resistor, or an LED to the supply); wires join pins into nets, which share
// one level. The level of a net follows its strongest driver, in this order:
// a push-pull output, an open-drain output driving low, an outside drive, then the pulls; a
// net that nothing decides (no pull, or pulls both ways) floats and keeps the level it had. Drivers that disagree are a
// conflict: the level then follows the first in that order (the lower level among equals),
// and watchers are told.
#pragma once

#include <cstdint>

#include "lib/rtos/gpio.h"

#define SIM_PIN_COUNT (GPIO_PORT_COUNT * 32)

enum sim_pin_drive_t : int8_t {
    SIM_PIN_FREE = -1, // nothing outside drives the pin
    SIM_PIN_LOW = 0,
    SIM_PIN_HIGH = 1,
};

struct sim_pin_info_t {
    gpio_flags_t flags;     // the configuration
    gpio_flags_t int_flags; // the interrupt configuration (0: none)
    bool latch;             // the output latch
    sim_pin_drive_t drive;  // the outside drive
    sim_pin_drive_t pull;   // the outside pull
    uint8_t level;          // the level on the pin
    bool conflict;          // its net's drivers disagree
    int net;                // the lowest pin of its net (the pin itself when alone)
};

// "P0_10" for pin 10; out holds at least 8 bytes.
void sim_pin_name(int pin, char *out);
// "P0_10" or "p0_10" to 10; -1 for anything else.
int sim_pin_parse(const char *name);

void sim_pin_info(int pin, sim_pin_info_t *info);
int sim_pin_level(int pin);
void sim_pin_drive(int pin, sim_pin_drive_t drive);
void sim_pin_pull(int pin, sim_pin_drive_t pull);
// Joins the nets of a and b; unwire takes a pin off its net.
void sim_pin_wire(int a, int b);
void sim_pin_unwire(int pin);
// Gives every floating net this level, and pins this level at power-up (0 until set).
void sim_pins_set_floating_level(int level);

// Faults: the next count configurations of the pin fail with error (a negative number);
// callbacks and interrupts of a port refused with -ENOSYS.
void sim_pin_fail_configure(int pin, int count, int error);
void sim_pins_set_callback_support(int port, bool supported);

// Watchers hear every level change (pin by pin, in the order they happen) and every conflict
// that starts, with the bank locked: they must not call the bank. Up to 8 watchers.
struct sim_pin_watcher_t {
    void (*level_changed)(void *arg, int pin, int level);
    // drivers: "P0_29 output 1, P0_30 outside 0"
    void (*conflict)(void *arg, int net, const char *drivers);
    void *arg;
};
void sim_pins_watch(const sim_pin_watcher_t *watcher);
void sim_pins_unwatch(const sim_pin_watcher_t *watcher);

// Every pin back to its state at power-up: disconnected, undriven, unpulled, unwired, no faults.
void sim_pins_power_on(void);
