// The simulated board's SPI controller and the peripherals on its wires. A peripheral is
// attached with its chip-select pin (and the level that selects it) and optionally a
// data/command pin; each frame goes to the peripherals selected at that moment, and what they
// shift back is what the controller receives (all ones when nobody drives the line).
// Transfers complete at once or, to exercise the waiting side, over board time: clocked at the
// configured frequency or after a fixed time, frame by frame from interrupt context.
//
// Host-only: the simulation attaches peripherals before the board starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/spi.h"
#include "lib/rtos/timeout.h"

// What a peripheral knows about a frame.
struct sim_spi_frame_t {
    uint32_t frequency;
    spi_operation_t operation;
    uint8_t bits;
    int8_t data_command; // the level of its data/command pin, -1 without one
};

class sim_spi_peripheral_t {
public:
    virtual ~sim_spi_peripheral_t() = default;
    // Its chip select became active or inactive. Runs with the pin bank locked: it must not
    // read or drive pins.
    virtual void select(bool active) { (void)active; }
    // One frame while it is selected: returns what it shifts out.
    virtual uint32_t exchange(uint32_t mosi, const sim_spi_frame_t &frame) = 0;
};

// The controller "flexcomm1_lpspi1".
#define SIM_SPI_BUS_COUNT 1
const device *sim_spi_bus(int index);
int sim_spi_bus_index(const device *dev);

// cs_pin -1: always selected; dc_pin -1: none. False when the bus is not a simulated one or
// has SIM_SPI_MAX_PERIPHERALS already.
#define SIM_SPI_MAX_PERIPHERALS 8
bool sim_spi_attach(const device *bus, sim_spi_peripheral_t *peripheral, int cs_pin, int cs_active_level,
                    int dc_pin);
int sim_spi_peripheral_count(const device *bus);
// Every peripheral off every bus, no configuration applied; completion synchronous again.
void sim_spi_reset(void);

enum sim_spi_completion_t : uint8_t {
    SIM_SPI_COMPLETE_AT_ONCE = 0,
    SIM_SPI_COMPLETE_CLOCKED = 1, // the time the frames take at the frequency
    SIM_SPI_COMPLETE_AFTER = 2,   // a fixed time
};
void sim_spi_set_completion(const device *bus, sim_spi_completion_t mode, k_ticks_t after);
sim_spi_completion_t sim_spi_completion(const device *bus, k_ticks_t *after);

struct sim_spi_transfer_t {
    const device *bus;
    uint32_t frequency;
    spi_operation_t operation;
    bool reconfigured;     // the controller applied a configuration it had not seen
    const uint8_t *mosi;   // frames in memory order, two bytes each when wider than 8 bits
    const uint8_t *miso;
    size_t length;         // bytes
    size_t frames;
    uint32_t selected;     // bit i: peripheral i was selected at the first frame
    int result;
    k_ticks_t start;       // uptime when it was started
    uint64_t duration_ns;  // bus time of its bits
};

// Watchers hear every finished transfer, under the controller's lock. Up to 4.
struct sim_spi_watcher_t {
    void (*transfer)(void *arg, const sim_spi_transfer_t *transfer);
    void *arg;
};
void sim_spi_watch(const sim_spi_watcher_t *watcher);
void sim_spi_unwatch(const sim_spi_watcher_t *watcher);
// Transfers and the simulation's changes to peripherals exclude each other (recursive). Take
// the pin bank's lock first when both are needed.
void sim_spi_lock(void);
void sim_spi_unlock(void);
// The chip-select and data/command pins of a bus's peripherals (-1 where none), in attach order.
int sim_spi_peripheral_pins(const device *bus, int index, int *cs_pin, int *dc_pin);
