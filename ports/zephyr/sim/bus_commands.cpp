// The control channel's bus commands:
//   i2c [BUS]                                    the buses, their frequency, the parts on them and their faults
//   i2c BUS fault ADDRESS nack|busy|unsupported|none [COUNT]
//                                                the next COUNT transfers to the address fail so (none: until cleared)
//   spi [BUS]                                    how the bus completes transfers, and its parts' pins
//   spi BUS completion at-once|clocked|after MS  at once, in the time the bits take at the frequency, or after MS

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/rtos/sim_i2c.h"
#include "lib/rtos/sim_spi.h"
#include "ports/zephyr/sim/bus_names.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/wiring.h"

namespace {

// Answers two control-channel commands that inspect and change the simulated I2C and SPI buses.
// Each handler first describes all buses of its kind when given no argument, then resolves the bus
// name, describes that bus alone, or parses a setting and passes it to the simulator. A handler
// returns true once the request is done, and false after writing an error or usage text into the
// reply. This table is indexed by fault value and parse_fault casts the index back, so its order
// must match sim_i2c_fault_t.
const char *const fault_names[] = {"none", "nack", "busy", "unsupported"};

// Probes the 7-bit addresses 0x00 to 0x7f and lists those with a part or a fault, so a fault set
// on an empty address still shows. A part with three failures left reads like " 0x48 NAME
// fault=nackx3".
std::string describe_i2c(const device *bus) {
    std::string text = std::string(bus->name) + " " + std::to_string(sim_i2c_frequency(bus)) + " Hz:";
    for (uint16_t address = 0; address < 0x80; address++) {
        int count = 0;
        sim_i2c_fault_t fault = sim_i2c_fault_at(bus, address, &count);
        sim_i2c_target_t *target = sim_i2c_target_at(bus, address);
        if (target == nullptr && fault == SIM_I2C_FAULT_NONE) {
            continue;
        }
        char head[16];
        snprintf(head, sizeof head, " 0x%02x", address);
        text += head;
        // The cast gives null for a null target and for a target that is not a sim_part_t; then
        // the address stands without a name.
        if (sim_part_t *part = dynamic_cast<sim_part_t *>(target)) {
            text += " " + part->name;
        }
        if (fault != SIM_I2C_FAULT_NONE) {
            text += " fault=";
            text += fault_names[fault];
            if (count > 0) {
                text += "x";
                text += std::to_string(count);
            }
        }
    }
    return text;
}

// Matching is exact and case-sensitive; on failure *fault stays unset, so callers must test the
// result first.
bool parse_fault(const char *text, sim_i2c_fault_t *fault) {
    for (int i = 0; i < 4; i++) {
        if (strcmp(text, fault_names[i]) == 0) {
            *fault = (sim_i2c_fault_t)i;
            return true;
        }
    }
    return false;
}

bool run_i2c(int argc, char **argv, sim_reply_t *reply) {
    if (argc == 1) {
        for (int b = 0; b < SIM_I2C_BUS_COUNT; b++) {
            sim_reply_printf(reply, "%s%s", b ? "; " : "", describe_i2c(sim_i2c_bus(b)).c_str());
        }
        return true;
    }
    // The lookup filters by kind, so a UART or SPI name is refused here even though it names a
    // real bus.
    const device *bus = sim_bus_lookup(SIM_BUS_I2C, argv[1]);
    if (bus == nullptr) {
        sim_reply_printf(reply, "no I2C bus %s (buses: %s)", argv[1], sim_bus_names(SIM_BUS_I2C).c_str());
        return false;
    }
    if (argc == 2) {
        sim_reply_printf(reply, "%s", describe_i2c(bus).c_str());
        return true;
    }
    // end is set only when an address argument exists, so the argc test below must come before
    // *end is read. Base 0 accepts 0x48 and 72 alike.
    char *end = nullptr;
    long address = argc >= 5 ? strtol(argv[3], &end, 0) : -1;
    // Without COUNT this stays -1, which is passed on as the count; a COUNT that is given must be
    // above zero.
    long count = argc == 6 ? strtol(argv[5], nullptr, 0) : -1;
    sim_i2c_fault_t fault;
    if ((argc == 5 || argc == 6) && strcmp(argv[2], "fault") == 0 && *end == 0 && address >= 0 && address < 0x80 &&
        parse_fault(argv[4], &fault) && (argc == 5 || count > 0)) {
        sim_i2c_set_fault(bus, (uint16_t)address, fault, fault == SIM_I2C_FAULT_NONE ? 0 : (int)count);
        return true;
    }
    sim_reply_printf(reply, "usage: i2c BUS fault ADDRESS nack|busy|unsupported|none [COUNT]");
    return false;
}

// Ten ticks make a millisecond here, so a delay of 50 ticks prints as "after 5 ms"; run_spi
// multiplies by the same 10, and the two must change together.
std::string describe_spi(const device *bus) {
    k_ticks_t after = 0;
    sim_spi_completion_t mode = sim_spi_completion(bus, &after);
    std::string text = std::string(bus->name) + " completion=" +
                       (mode == SIM_SPI_COMPLETE_AT_ONCE  ? "at-once"
                        : mode == SIM_SPI_COMPLETE_CLOCKED ? "clocked"
                                                           : "after " + std::to_string(after / 10) + " ms");
    int cs, dc;
    // Peripherals are numbered from 0 and the first nonzero return ends the list. A negative cs
    // prints as "-", while a negative dc is left out.
    for (int i = 0; sim_spi_peripheral_pins(bus, i, &cs, &dc) == 0; i++) {
        text += " cs=" + (cs < 0 ? std::string("-") : sim_pin_text(cs));
        if (dc >= 0) {
            text += "/dc=" + sim_pin_text(dc);
        }
    }
    return text;
}

bool run_spi(int argc, char **argv, sim_reply_t *reply) {
    if (argc == 1) {
        for (int b = 0; b < SIM_SPI_BUS_COUNT; b++) {
            sim_reply_printf(reply, "%s%s", b ? "; " : "", describe_spi(sim_spi_bus(b)).c_str());
        }
        return true;
    }
    const device *bus = sim_bus_lookup(SIM_BUS_SPI, argv[1]);
    if (bus == nullptr) {
        sim_reply_printf(reply, "no SPI bus %s (buses: %s)", argv[1], sim_bus_names(SIM_BUS_SPI).c_str());
        return false;
    }
    if (argc == 2) {
        sim_reply_printf(reply, "%s", describe_spi(bus).c_str());
        return true;
    }
    if (argc == 4 && strcmp(argv[2], "completion") == 0 && strcmp(argv[3], "at-once") == 0) {
        sim_spi_set_completion(bus, SIM_SPI_COMPLETE_AT_ONCE, 0);
        return true;
    }
    if (argc == 4 && strcmp(argv[2], "completion") == 0 && strcmp(argv[3], "clocked") == 0) {
        sim_spi_set_completion(bus, SIM_SPI_COMPLETE_CLOCKED, 0);
        return true;
    }
    // As in run_i2c, end is valid only once argc is known to be 5. The delay must be a whole
    // decimal number from 1 to 3599999 ms, just under an hour; 20 ms becomes 200 ticks.
    char *end = nullptr;
    long ms = argc == 5 ? strtol(argv[4], &end, 10) : -1;
    if (argc == 5 && strcmp(argv[2], "completion") == 0 && strcmp(argv[3], "after") == 0 && *end == 0 && ms > 0 &&
        ms < 3600000) {
        sim_spi_set_completion(bus, SIM_SPI_COMPLETE_AFTER, (k_ticks_t)ms * 10);
        return true;
    }
    sim_reply_printf(reply, "usage: spi BUS completion at-once|clocked|after MS");
    return false;
}

SIM_COMMAND_DEFINE(command_i2c, "i2c", run_i2c,
                   "i2c [BUS [fault ADDRESS nack|busy|unsupported|none [COUNT]]]");
SIM_COMMAND_DEFINE(command_spi, "spi", run_spi, "spi [BUS [completion at-once|clocked|after MS]]");

} // namespace
