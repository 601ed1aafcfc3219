// The control channel's pin command: read a pin, drive it from outside, wire pins together,
// and inject the GPIO faults.

#include <cstdlib>
#include <cstring>

#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/pin_names.h"

namespace {

// The same text is spelled out again in SIM_COMMAND_DEFINE at the end of the file, so a change to
// the syntax has to be made in both places.
constexpr const char *pin_usage = "pin NAME [low|high|release] | pin wire NAME NAME | pin unwire NAME | "
                                  "pin floating low|high | pin fault NAME configure [COUNT [ERRNO]] | "
                                  "pin fault gpioN callbacks on|off";

const char *mode_of(gpio_flags_t flags) {
    bool in = flags & GPIO_INPUT, out = flags & GPIO_OUTPUT;
    // GPIO_OPEN_DRAIN is made of more than one bit and shares one of them with open-source, so the
    // whole mask is compared; a plain nonzero test would also report open-source pins as
    // open-drain.
    bool open_drain = (flags & GPIO_OPEN_DRAIN) == GPIO_OPEN_DRAIN;
    if (out) {
        return open_drain ? (in ? "open-drain+input" : "open-drain") : (in ? "output+input" : "output");
    }
    return in ? "input" : "disconnected";
}

const char *pull_of(gpio_flags_t flags) {
    return (flags & GPIO_PULL_UP) ? "up" : (flags & GPIO_PULL_DOWN) ? "down" : "none";
}

void describe(int pin, sim_reply_t *reply) {
    sim_pin_info_t info;
    sim_pin_info(pin, &info);
    char name[8], net[8];
    sim_pin_name(pin, name);
    sim_pin_name(info.net, net);
    static const char *const drives[] = {"none", "low", "high"};
    // The drive runs from -1 (free) through 0 (low) to 1 (high), so adding 1 gives the index into
    // drives. The net is itself a pin number, which is why it is printed through sim_pin_name.
    sim_reply_printf(reply, "%s level=%d mode=%s pull=%s latch=%d outside=%s net=%s conflict=%d flags=0x%x interrupt=0x%x",
                     name, info.level, mode_of(info.flags), pull_of(info.flags), info.latch ? 1 : 0,
                     drives[info.drive + 1], net, info.conflict ? 1 : 0, (unsigned)info.flags,
                     (unsigned)info.int_flags);
}

// On failure the reply is already written, so callers just return false; *pin is then negative and
// must not be used.
bool pin_argument(const char *text, int *pin, sim_reply_t *reply) {
    *pin = sim_pin_lookup(text);
    if (*pin < 0) {
        sim_reply_printf(reply, "no pin %s", text);
        return false;
    }
    return true;
}

// Accepts only a whole decimal number within low and high, both included: "12x" fails on the
// leftover text and "" because strtol consumed nothing. *value is overwritten even when the result
// is false.
bool parse_number(const char *text, long low, long high, long *value) {
    char *end = nullptr;
    *value = strtol(text, &end, 10);
    return end != text && *end == 0 && *value >= low && *value <= high;
}

bool run_fault(int argc, char **argv, sim_reply_t *reply) {
    if (argc == 5 && strncmp(argv[2], "gpio", 4) == 0 && strcmp(argv[3], "callbacks") == 0 &&
        (strcmp(argv[4], "on") == 0 || strcmp(argv[4], "off") == 0)) {
        long port;
        // Skipping the four letters of "gpio" leaves the port number: "gpio1" gives 1, while a
        // bare "gpio" leaves an empty text and is refused.
        if (!parse_number(argv[2] + 4, 0, GPIO_PORT_COUNT - 1, &port)) {
            sim_reply_printf(reply, "no port %s", argv[2]);
            return false;
        }
        sim_pins_set_callback_support((int)port, strcmp(argv[4], "on") == 0);
        return true;
    }
    int pin;
    // These defaults stand when COUNT or ERRNO is left out, since parse_number then never runs on
    // them.
    long count = 1, error = OS_EIO;
    if (argc >= 4 && argc <= 6 && strcmp(argv[3], "configure") == 0) {
        if (!pin_argument(argv[2], &pin, reply)) {
            return false;
        }
        // Each number is parsed only if its argument is there. "pin fault LED configure 3 5" has
        // argc 6 and passes a count of 3 and the error -5: the user types a positive errno and the
        // pin layer gets it negated. A number out of range falls through to the usage text.
        if ((argc < 5 || parse_number(argv[4], 0, 1000000, &count)) &&
            (argc < 6 || parse_number(argv[5], 1, 255, &error))) {
            sim_pin_fail_configure(pin, (int)count, (int)-error);
            return true;
        }
    }
    sim_reply_printf(reply, "usage: %s", pin_usage);
    return false;
}

bool run_pin(int argc, char **argv, sim_reply_t *reply) {
    int a, b;
    // A bare "pin wire" or "pin unwire" is kept out of here so that it ends in the usage text, not
    // in a search for a pin of that name.
    if (argc == 2 && strcmp(argv[1], "wire") != 0 && strcmp(argv[1], "unwire") != 0) {
        if (!pin_argument(argv[1], &a, reply)) {
            return false;
        }
        describe(a, reply);
        return true;
    }
    // This form and unwire also have three arguments, so they must come before the drive loop,
    // which would take "floating" in "pin floating low" for a pin name.
    if (argc == 3 && strcmp(argv[1], "floating") == 0 && (!strcmp(argv[2], "low") || !strcmp(argv[2], "high"))) {
        sim_pins_set_floating_level(strcmp(argv[2], "high") == 0);
        return true;
    }
    if (argc == 3 && strcmp(argv[1], "unwire") == 0) {
        if (!pin_argument(argv[2], &a, reply)) {
            return false;
        }
        sim_pin_unwire(a);
        return true;
    }
    if (argc == 4 && strcmp(argv[1], "wire") == 0) {
        // Both names are resolved before anything is wired, so an unknown second name leaves the
        // wiring as it was.
        if (!pin_argument(argv[2], &a, reply) || !pin_argument(argv[3], &b, reply)) {
            return false;
        }
        sim_pin_wire(a, b);
        return true;
    }
    if (argc >= 3 && strcmp(argv[1], "fault") == 0) {
        return run_fault(argc, argv, reply);
    }
    static const char *const drives[] = {"release", "low", "high"};
    for (int d = 0; argc == 3 && d < 3; d++) {
        if (strcmp(argv[2], drives[d]) == 0) {
            if (!pin_argument(argv[1], &a, reply)) {
                return false;
            }
            // The order of drives matters: the index less 1 is the drive value, so "release" gives
            // -1, "low" 0 and "high" 1.
            sim_pin_drive(a, (sim_pin_drive_t)(d - 1));
            return true;
        }
    }
    sim_reply_printf(reply, "usage: %s", pin_usage);
    return false;
}

SIM_COMMAND_DEFINE(command_pin, "pin", run_pin,
                   "pin NAME [low|high|release] | pin wire NAME NAME | pin unwire NAME | pin floating low|high | "
                   "pin fault NAME configure [COUNT [ERRNO]] | pin fault gpioN callbacks on|off");

} // namespace
