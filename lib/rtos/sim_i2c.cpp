// The simulated I2C controllers: the wire protocol between the controller and the targets
// (starts, address and data bytes with their acknowledges, stops), per-address faults, the
// bus time a transfer takes, and the watchers that log transfers.

#include "lib/rtos/sim_i2c.h"

#include <pthread.h>

#include <vector>

#include "lib/rtos/irq.h"
#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_clock.h"
#include "lib/rtos/thread.h"

namespace {

// Each transfer runs in the thread that asks for it: sim_transfer, reached through the device's
// api table, has play call the target's methods byte by byte while the symbols are recorded. The
// finished record goes to the watchers, and the symbols also give the bus time, which the caller
// sleeps off after the lock is released. Targets, faults and watchers sit in static tables behind
// one mutex shared by all buses. Targets and watchers are kept as bare pointers, so they must live
// as long as they are registered.
constexpr uint16_t address_count = 0x80;

struct fault_t {
    sim_i2c_fault_t kind;
    // Transfers still to fail. A negative count is never taken down, so that fault stays until it
    // is replaced.
    int count;
};

struct bus_t {
    uint32_t frequency;
    sim_i2c_target_t *targets[address_count];
    fault_t faults[address_count];
};

// Recursive, because targets and watchers are called with it held and may call sim_i2c functions
// that take it again.
pthread_mutex_t bus_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

bus_t buses[SIM_I2C_BUS_COUNT] = {{I2C_BITRATE_STANDARD, {}, {}},
                                   {I2C_BITRATE_STANDARD, {}, {}},
                                   {I2C_BITRATE_STANDARD, {}, {}}};
const sim_i2c_watcher_t *watchers[4];
int watcher_count = 0;

bus_t *bus_of(const device *dev) {
    int index = sim_i2c_bus_index(dev);
    return index < 0 ? nullptr : &buses[index];
}

// Takes one transfer's fault off the count; NONE when there is none.
sim_i2c_fault_t take_fault(bus_t *bus, uint16_t address) {
    fault_t *fault = &bus->faults[address];
    sim_i2c_fault_t kind = fault->kind;
    // With a count of 2, the first transfer leaves 1 and the second leaves 0 and clears the slot,
    // yet both return the kind saved above; the third gets NONE.
    if (kind != SIM_I2C_FAULT_NONE && fault->count > 0 && --fault->count == 0) {
        fault->kind = SIM_I2C_FAULT_NONE;
    }
    return kind;
}

// Plays the messages on the wire; returns the transfer's result.
int play(sim_i2c_target_t *target, bool nack_address, i2c_msg *msgs, uint8_t num_msgs, uint16_t address,
         std::vector<sim_i2c_symbol_t> &wire) {
    bool addressed = false, reading = false;
    for (uint8_t i = 0; i < num_msgs; i++) {
        i2c_msg *msg = &msgs[i];
        bool read = (msg->flags & I2C_MSG_RW_MASK) == I2C_MSG_READ;
        // A change of direction needs a new address byte, so a write followed by a read gets a
        // repeated start even without the RESTART flag.
        if (!addressed || (msg->flags & I2C_MSG_RESTART) || read != reading) {
            wire.push_back({SIM_I2C_START, 0, false, false});
            // An injected NACK skips the target's addressed(), so on the wire it looks just like
            // an address where nothing is attached.
            bool ack = target != nullptr && !nack_address && target->addressed(read);
            // Address 0x48 goes out as 0x90 for a write and 0x91 for a read.
            wire.push_back({SIM_I2C_ADDRESS, (uint8_t)(address << 1 | (read ? 1 : 0)), ack, false});
            if (!ack) {
                return -OS_EIO;
            }
            addressed = true;
            reading = read;
        }
        for (uint32_t j = 0; j < msg->len; j++) {
            if (read) {
                msg->buf[j] = target->read();
                // The controller refuses the last byte before it stops or restarts.
                bool next_continues = i + 1 < num_msgs && !(msgs[i + 1].flags & I2C_MSG_RESTART) &&
                                      (msgs[i + 1].flags & I2C_MSG_RW_MASK) == I2C_MSG_READ;
                // Two reads of 2 bytes, with STOP only on the second and no RESTART, run as one
                // read of 4 bytes: only the fourth is refused.
                bool last = j + 1 == msg->len && ((msg->flags & I2C_MSG_STOP) || !next_continues);
                wire.push_back({SIM_I2C_DATA, msg->buf[j], !last, true});
            } else {
                bool ack = target->write(msg->buf[j]);
                wire.push_back({SIM_I2C_DATA, msg->buf[j], ack, false});
                if (!ack) {
                    // The stop is left to sim_transfer, which adds it after any failed play.
                    return -OS_EIO;
                }
            }
        }
        if (msg->flags & I2C_MSG_STOP) {
            wire.push_back({SIM_I2C_STOP, 0, false, false});
            target->stop();
            addressed = false;
        }
    }
    return 0;
}

// Bit times on the wire: a start or stop takes one, each byte nine.
uint64_t wire_bits(const std::vector<sim_i2c_symbol_t> &wire) {
    uint64_t bits = 0;
    for (const sim_i2c_symbol_t &symbol : wire) {
        // Nine is eight bits and the acknowledge. Writing one byte takes 1 + 9 + 9 + 1 = 20 bit
        // times.
        bits += symbol.kind == SIM_I2C_START || symbol.kind == SIM_I2C_STOP ? 1 : 9;
    }
    return bits;
}

// Needs at least one message, since the first one's flags are read before anything else. A
// transfer turned down before play leaves the wire empty: watchers still get a record with its
// error, but it takes no bus time.
int sim_transfer(const device *dev, i2c_msg *msgs, uint8_t num_msgs, uint16_t address) {
    bus_t *bus = bus_of(dev);
    std::vector<sim_i2c_symbol_t> wire;
    sim_i2c_lock();
    k_ticks_t start = sim_clock_peek();
    int result = 0;
    if (msgs[0].flags & I2C_MSG_ADDR_10_BITS) {
        result = -OS_ENOTSUP;
    } else if (address >= address_count) {
        result = -OS_EIO; // beyond 7 bits: no target can be addressed
    } else {
        sim_i2c_fault_t fault = take_fault(bus, address);
        if (fault == SIM_I2C_FAULT_BUSY) {
            result = -OS_EBUSY;
        } else if (fault == SIM_I2C_FAULT_UNSUPPORTED) {
            result = -OS_ENOTSUP;
        } else {
            sim_i2c_target_t *target = bus->targets[address];
            result = play(target, fault == SIM_I2C_FAULT_NACK, msgs, num_msgs, address, wire);
            if (result != 0) {
                // play returned in the middle of a transaction, so the bus is closed here and the
                // target, if there is one, can drop its half-finished state.
                wire.push_back({SIM_I2C_STOP, 0, false, false});
                if (target != nullptr) {
                    target->stop();
                }
            }
        }
    }
    // The product is formed in 64 bits before the division: 20 bits at 100000 Hz give 200000 ns.
    uint64_t duration_ns = wire_bits(wire) * 1000000000ull / bus->frequency;
    // The record points into the local wire vector, so a watcher must copy the symbols it wants to
    // keep after its callback.
    sim_i2c_transfer_t record = {dev,         address, msgs, num_msgs, result, wire.data(), wire.size(),
                                 start,       bus->frequency, duration_ns};
    for (int i = 0; i < watcher_count; i++) {
        watchers[i]->transfer(watchers[i]->arg, &record);
    }
    sim_i2c_unlock();
    // The calling thread waits while the controller clocks the bits out.
    if (duration_ns > 0 && !k_is_in_isr()) {
        // Rounded up to whole microseconds, so 22500 ns sleeps 23. The lock is already released,
        // so other transfers can go on meanwhile.
        k_sleep(K_USEC((duration_ns + 999) / 1000));
    }
    return result;
}

const i2c_driver_api sim_i2c_api = {sim_transfer};

} // namespace

DEVICE_DEFINE(flexcomm2_lpi2c2, "flexcomm2_lpi2c2", nullptr, &buses[0], nullptr, &sim_i2c_api);
DEVICE_DEFINE(flexcomm3_lpi2c3, "flexcomm3_lpi2c3", nullptr, &buses[1], nullptr, &sim_i2c_api);
DEVICE_DEFINE(flexcomm7_lpi2c7, "flexcomm7_lpi2c7", nullptr, &buses[2], nullptr, &sim_i2c_api);

namespace {
// The position here is the bus index, and bus_of uses it to pick the entry in buses, so the order
// must match the definitions above.
const device *const bus_devices[SIM_I2C_BUS_COUNT] = {&flexcomm2_lpi2c2, &flexcomm3_lpi2c3, &flexcomm7_lpi2c7};
} // namespace

const device *sim_i2c_bus(int index) {
    return index >= 0 && index < SIM_I2C_BUS_COUNT ? bus_devices[index] : nullptr;
}

int sim_i2c_bus_index(const device *dev) {
    for (int i = 0; i < SIM_I2C_BUS_COUNT; i++) {
        if (dev == bus_devices[i]) {
            return i;
        }
    }
    return -1;
}

uint32_t sim_i2c_frequency(const device *bus) { return bus_of(bus)->frequency; }

bool sim_i2c_attach(const device *dev, uint16_t address, sim_i2c_target_t *target) {
    bus_t *bus = bus_of(dev);
    if (bus == nullptr || address >= address_count) {
        return false;
    }
    sim_i2c_lock();
    // Test and store happen under one lock, so two callers cannot both claim an address.
    bool free = bus->targets[address] == nullptr;
    if (free) {
        bus->targets[address] = target;
    }
    sim_i2c_unlock();
    return free;
}

sim_i2c_target_t *sim_i2c_target_at(const device *dev, uint16_t address) {
    bus_t *bus = bus_of(dev);
    return bus == nullptr || address >= address_count ? nullptr : bus->targets[address];
}

void sim_i2c_reset(void) {
    sim_i2c_lock();
    for (bus_t &bus : buses) {
        for (uint16_t a = 0; a < address_count; a++) {
            // Only the pointer is dropped, the target itself is not destroyed. Watchers stay
            // registered.
            bus.targets[a] = nullptr;
            bus.faults[a] = fault_t{SIM_I2C_FAULT_NONE, 0};
        }
    }
    sim_i2c_unlock();
}

void sim_i2c_set_fault(const device *dev, uint16_t address, sim_i2c_fault_t fault, int count) {
    bus_t *bus = bus_of(dev);
    if (bus == nullptr || address >= address_count) {
        return;
    }
    sim_i2c_lock();
    // A count of 0 must not be stored with a real kind: take_fault only counts down from positive
    // numbers, so the fault would never end.
    bus->faults[address] = count == 0 ? fault_t{SIM_I2C_FAULT_NONE, 0} : fault_t{fault, count};
    sim_i2c_unlock();
}

sim_i2c_fault_t sim_i2c_fault_at(const device *dev, uint16_t address, int *count) {
    bus_t *bus = bus_of(dev);
    if (bus == nullptr || address >= address_count) {
        *count = 0;
        return SIM_I2C_FAULT_NONE;
    }
    sim_i2c_lock();
    fault_t fault = bus->faults[address];
    sim_i2c_unlock();
    *count = fault.count;
    return fault.kind;
}

void sim_i2c_watch(const sim_i2c_watcher_t *watcher) {
    sim_i2c_lock();
    // When the table is full, the watcher is silently left out.
    if (watcher_count < (int)(sizeof watchers / sizeof watchers[0])) {
        watchers[watcher_count++] = watcher;
    }
    sim_i2c_unlock();
}

void sim_i2c_unwatch(const sim_i2c_watcher_t *watcher) {
    sim_i2c_lock();
    for (int i = 0; i < watcher_count; i++) {
        if (watchers[i] == watcher) {
            // The last entry fills the gap, so the order of the watchers can change.
            watchers[i] = watchers[--watcher_count];
            break;
        }
    }
    sim_i2c_unlock();
}

void sim_i2c_lock(void) { pthread_mutex_lock(&bus_mutex); }
void sim_i2c_unlock(void) { pthread_mutex_unlock(&bus_mutex); }
