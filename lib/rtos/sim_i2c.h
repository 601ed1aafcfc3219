// The simulated board's I2C controllers and what hangs on their wires. A target sees the bus
// as a real device does: a start with its address and the direction, bytes written to it
// (each of which it acknowledges or not), bytes read from it, and the stop. A transfer takes
// the bus time its bits take at the bus frequency.
//
// Host-only: the simulation attaches targets before the board starts and changes them from
// its own threads under sim_i2c_lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/i2c.h"
#include "lib/rtos/timeout.h"

class sim_i2c_target_t {
public:
    virtual ~sim_i2c_target_t() = default;
    // A start (or repeated start) with this target's address: true acknowledges the address.
    virtual bool addressed(bool read) = 0;
    // A byte from the controller: true acknowledges it.
    virtual bool write(uint8_t byte) = 0;
    // The next byte the controller reads.
    virtual uint8_t read() = 0;
    // A stop on the wire (also after an unacknowledged address or byte).
    virtual void stop() {}
};

// The controllers: "flexcomm2_lpi2c2", "flexcomm3_lpi2c3" and "flexcomm7_lpi2c7".
#define SIM_I2C_BUS_COUNT 3
const device *sim_i2c_bus(int index);
// Its index, or -1 for a device that is not a simulated I2C controller.
int sim_i2c_bus_index(const device *dev);
uint32_t sim_i2c_frequency(const device *bus);

// False when the address is beyond 0x7f or taken.
bool sim_i2c_attach(const device *bus, uint16_t address, sim_i2c_target_t *target);
sim_i2c_target_t *sim_i2c_target_at(const device *bus, uint16_t address);
// Every target off every bus, no faults (the simulation's boot does this before attaching).
void sim_i2c_reset(void);

enum sim_i2c_fault_t : uint8_t {
    SIM_I2C_FAULT_NONE = 0,
    SIM_I2C_FAULT_NACK,        // the address is not acknowledged: -EIO
    SIM_I2C_FAULT_BUSY,        // another controller holds the bus: -EBUSY, nothing is sent
    SIM_I2C_FAULT_UNSUPPORTED, // the controller refuses the transfer: -ENOTSUP, nothing is sent
};
// The next count transfers to the address fail so (count < 0: until set to NONE).
void sim_i2c_set_fault(const device *bus, uint16_t address, sim_i2c_fault_t fault, int count);
sim_i2c_fault_t sim_i2c_fault_at(const device *bus, uint16_t address, int *count);

// What a transfer put on the wire, in order.
enum sim_i2c_symbol_kind_t : uint8_t {
    SIM_I2C_START = 0,   // a start or repeated start
    SIM_I2C_ADDRESS = 1, // the address byte (address << 1 | read)
    SIM_I2C_DATA = 2,
    SIM_I2C_STOP = 3,
};
struct sim_i2c_symbol_t {
    sim_i2c_symbol_kind_t kind;
    uint8_t byte;
    bool ack;
    bool from_target; // a byte the target drove (read data)
};

struct sim_i2c_transfer_t {
    const device *bus;
    uint16_t address;
    const i2c_msg *msgs;
    uint8_t num_msgs;
    int result;
    const sim_i2c_symbol_t *symbols;
    size_t symbol_count;
    k_ticks_t start;       // uptime when it began
    uint32_t frequency;    // Hz
    uint64_t duration_ns;  // bus time of its bits
};

// Told of every transfer as it ends, under sim_i2c_lock. Up to 4 watchers.
struct sim_i2c_watcher_t {
    void (*transfer)(void *arg, const sim_i2c_transfer_t *transfer);
    void *arg;
};
void sim_i2c_watch(const sim_i2c_watcher_t *watcher);
void sim_i2c_unwatch(const sim_i2c_watcher_t *watcher);

// Transfers and the simulation's changes to targets exclude each other (recursive).
void sim_i2c_lock(void);
void sim_i2c_unlock(void);
