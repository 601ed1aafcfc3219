// The simulated SPI controller: configurations as the driver keeps them, frames routed to the
// peripherals their chip selects choose, completion at once or frame by frame over board
// time, chip-select edges to the peripherals, and the watchers that log it all.
//
// Lock order: the pin bank, then the controller's lock. A transfer therefore reads the pins
// it needs before it takes the controller's lock.

#include "lib/rtos/sim_spi.h"

#include <pthread.h>

#include <vector>

#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_clock.h"
#include "lib/rtos/sim_pins.h"
#include "lib/rtos/timer.h"

namespace {

constexpr int max_peripherals = SIM_SPI_MAX_PERIPHERALS;

// The peripheral is borrowed, not owned, so it must outlive its place on the bus. Its index in the
// bus's array is also its bit in a selection mask.
struct attached_t {
    sim_spi_peripheral_t *peripheral;
    int cs_pin;
    int cs_active;
    int dc_pin;
};

// The running transfer.
struct job_t {
    // True from the start of a transfer until just before its callback runs; meanwhile further
    // transfers get -EBUSY.
    bool busy;
    // The caller's buffer sets, borrowed and read again at each step, so they must stay valid
    // until the callback.
    const spi_buf_set *tx;
    const spi_buf_set *rx;
    spi_callback_t done;
    void *done_data;
    uint32_t frequency;
    spi_operation_t operation;
    bool reconfigured;
    uint8_t bits;
    uint8_t frame_bytes;
    size_t frames;
    size_t next_frame;
    uint32_t selected_first;
    k_ticks_t start;
    k_ticks_t ticks; // how long it takes (0: at once)
    uint64_t duration_ns;
    // What went over the wires, including bytes that had no buffer behind them; the watchers'
    // record points into these, and the next transfer clears them.
    std::vector<uint8_t> mosi, miso;
};

struct bus_t {
    attached_t attached[max_peripherals];
    int count;
    // The configuration record last applied and what it held then.
    const spi_config *applied;
    uint32_t frequency;
    spi_operation_t operation;
    sim_spi_completion_t completion;
    k_ticks_t after;
    job_t job;
    k_timer timer;
    bool timer_ready;
};

// Recursive because peripherals and watchers run with it held and may call functions here that
// take it again.
pthread_mutex_t bus_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
bus_t buses[SIM_SPI_BUS_COUNT];
const sim_spi_watcher_t *watchers[4];
int watcher_count = 0;
bool watching_pins = false;

void lock() { sim_spi_lock(); }
void unlock() { sim_spi_unlock(); }

bus_t *bus_of(const device *dev) {
    int index = sim_spi_bus_index(dev);
    return index < 0 ? nullptr : &buses[index];
}

// The levels the transfer needs, read before the controller's lock is taken.
struct pin_levels_t {
    int cs[max_peripherals];
    int dc[max_peripherals];
};

void sample_pins(const bus_t *bus, pin_levels_t *levels) {
    for (int i = 0; i < bus->count; i++) {
        const attached_t &a = bus->attached[i];
        // A peripheral without a chip-select pin gets its own active level as the sample, so the
        // comparison in selection always succeeds.
        levels->cs[i] = a.cs_pin < 0 ? a.cs_active : sim_pin_level(a.cs_pin);
        levels->dc[i] = a.dc_pin < 0 ? -1 : sim_pin_level(a.dc_pin);
    }
}

// A null set counts as empty, but a buffer without memory still counts its length: such bytes are
// clocked like the others.
size_t total_length(const spi_buf_set *set) {
    size_t length = 0;
    for (size_t i = 0; set != nullptr && i < set->count; i++) {
        length += set->buffers[i].len;
    }
    return length;
}

// The byte at offset of a buffer set: null when it lies beyond the set or in a buffer
// without memory.
uint8_t *byte_at(const spi_buf_set *set, size_t offset) {
    for (size_t i = 0; set != nullptr && i < set->count; i++) {
        const spi_buf &b = set->buffers[i];
        if (offset < b.len) {
            return b.buf == nullptr ? nullptr : (uint8_t *)b.buf + offset;
        }
        // With buffers of 3 and 4 bytes, offset 5 becomes 2 here and lands on the third byte of
        // the second buffer.
        offset -= b.len;
    }
    return nullptr;
}

// Frames are little-endian words of frame_bytes bytes in memory.
uint32_t read_frame(const job_t &job, size_t index) {
    uint32_t value = 0;
    for (uint8_t k = 0; k < job.frame_bytes; k++) {
        const uint8_t *p = byte_at(job.tx, index * job.frame_bytes + k);
        // Bytes with no transmit memory go out as zeros, so a receive longer than its transmit
        // still clocks frames. Bytes 0x34, 0x12 form the 16-bit frame 0x1234.
        value |= (uint32_t)(p != nullptr ? *p : 0) << (8 * k);
    }
    return value;
}

void write_frame(const job_t &job, size_t index, uint32_t value) {
    for (uint8_t k = 0; k < job.frame_bytes; k++) {
        // Received bytes with no place in the receive set are dropped; run_frames still records
        // them for the watchers.
        if (uint8_t *p = byte_at(job.rx, index * job.frame_bytes + k)) {
            *p = (uint8_t)(value >> (8 * k));
        }
    }
}

// Bit i stands for attached peripheral i: with peripherals 0 and 2 selected the mask is 5.
uint32_t selection(const bus_t *bus, const pin_levels_t &levels) {
    uint32_t selected = 0;
    for (int i = 0; i < bus->count; i++) {
        if (levels.cs[i] == bus->attached[i].cs_active) {
            selected |= 1u << i;
        }
    }
    return selected;
}

// Runs frames from where the last call stopped up to the absolute index until, not a count of
// frames; an index already reached does nothing. The selection is worked out once per call, so a
// clocked transfer sees chip-select changes between steps. Needs the controller's lock.
void run_frames(bus_t *bus, size_t until, const pin_levels_t &levels) {
    job_t &job = bus->job;
    // Twelve bits give 0xfff. The test for 32 avoids a shift by the full width, which is
    // undefined.
    uint32_t mask = job.bits >= 32 ? 0xffffffffu : (1u << job.bits) - 1;
    uint32_t selected = selection(bus, levels);
    for (; job.next_frame < until; job.next_frame++) {
        uint32_t mosi = read_frame(job, job.next_frame) & mask;
        uint32_t miso = mask; // an undriven line reads ones
        // In loop mode the frame comes straight back and no peripheral sees it.
        if (job.operation & SPI_MODE_LOOP) {
            miso = mosi;
        } else {
            for (int i = 0; i < bus->count; i++) {
                if (selected & (1u << i)) {
                    sim_spi_frame_t frame = {job.frequency, job.operation, job.bits, (int8_t)levels.dc[i]};
                    // Selected peripherals share the line and any of them can pull a bit low:
                    // answers 0xF0 and 0x3C are received as 0x30.
                    miso &= bus->attached[i].peripheral->exchange(mosi, frame);
                }
            }
        }
        miso &= mask;
        write_frame(job, job.next_frame, miso);
        for (uint8_t k = 0; k < job.frame_bytes; k++) {
            job.mosi.push_back((uint8_t)(mosi >> (8 * k)));
            job.miso.push_back((uint8_t)(miso >> (8 * k)));
        }
    }
}

// Tells the watchers and the waiting side; called with the lock held, returns without it.
void finish_locked(const device *dev, bus_t *bus, int result) {
    job_t &job = bus->job;
    sim_spi_transfer_t record = {dev,         job.frequency,  job.operation, job.reconfigured, job.mosi.data(),
                                 job.miso.data(), job.mosi.size(), job.frames, job.selected_first, result,
                                 job.start,   job.duration_ns};
    for (int i = 0; i < watcher_count; i++) {
        watchers[i]->transfer(watchers[i]->arg, &record);
    }
    // Copied out while the lock is held: once it is released, another transfer may overwrite the
    // job.
    spi_callback_t done = job.done;
    void *data = job.done_data;
    job.busy = false;
    job.tx = job.rx = nullptr; // the caller may reuse its buffers from here on
    unlock();
    // Runs without this function's hold on the lock and with busy already cleared, so the callback
    // can start the next transfer.
    done(dev, result, data);
}

// Declared ahead because its table needs the device, whose driver functions lead back to
// clocked_step.
const device *device_of(const bus_t *bus);

// Interrupt context: the frames whose time has come.
void clocked_step(k_timer *timer) {
    bus_t *bus = (bus_t *)k_timer_user_data_get(timer);
    pin_levels_t levels;
    sample_pins(bus, &levels);
    lock();
    job_t &job = bus->job;
    if (!job.busy) {
        unlock();
        return;
    }
    k_ticks_t elapsed = sim_clock_peek() - job.start;
    // Works from total elapsed time, so a late expiry catches up: 100 frames over 8 ticks have 37
    // due after 3 ticks. From the last tick on all frames are due, whatever the rounding left
    // over.
    size_t due = elapsed >= job.ticks ? job.frames : (size_t)((uint64_t)job.frames * (uint64_t)elapsed / (uint64_t)job.ticks);
    run_frames(bus, due, levels);
    if (job.next_frame < job.frames) {
        unlock();
        return;
    }
    // Stopped before finishing, because the callback may start a transfer that uses this same
    // timer.
    k_timer_stop(timer);
    finish_locked(device_of(bus), bus, 0);
}

// A negative return means the transfer never started and done is not called. Otherwise done is
// called once the frames have run, which for a transfer completed at once is before this function
// returns.
int transceive_async(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs,
                     const spi_buf_set *rx_bufs, spi_callback_t done, void *data) {
    bus_t *bus = bus_of(dev);
    if (config == nullptr || config->frequency == 0) {
        return -OS_EINVAL;
    }
    uint8_t bits = (uint8_t)SPI_WORD_SIZE_GET(config->operation);
    if ((config->operation & SPI_OP_MODE_SLAVE) || bits == 0 || bits > 16) {
        return -OS_ENOTSUP;
    }
    uint8_t frame_bytes = bits > 8 ? 2 : 1;
    // The longer side sets the length; the shorter one is padded with zeros or has its surplus
    // dropped.
    size_t length = total_length(tx_bufs) > total_length(rx_bufs) ? total_length(tx_bufs) : total_length(rx_bufs);
    // Words of 9 to 16 bits take two bytes each, so an odd length cannot be split into frames.
    if (length % frame_bytes != 0) {
        return -OS_EINVAL;
    }
    pin_levels_t levels;
    sample_pins(bus, &levels);
    lock();
    job_t &job = bus->job;
    if (job.busy) {
        unlock();
        return -OS_EBUSY;
    }
    // As the driver does: a record it applied before is taken as unchanged.
    bool reconfigured = config != bus->applied;
    if (reconfigured) {
        bus->applied = config;
        bus->frequency = config->frequency;
        bus->operation = config->operation;
        bits = (uint8_t)SPI_WORD_SIZE_GET(bus->operation);
        frame_bytes = bits > 8 ? 2 : 1;
    }
    job.busy = true;
    job.tx = tx_bufs;
    job.rx = rx_bufs;
    job.done = done;
    job.done_data = data;
    job.frequency = bus->frequency;
    job.operation = bus->operation;
    job.reconfigured = reconfigured;
    job.bits = bits;
    job.frame_bytes = frame_bytes;
    job.frames = length / frame_bytes;
    job.next_frame = 0;
    job.selected_first = selection(bus, levels);
    job.start = sim_clock_peek();
    // 100 frames of 8 bits at 1 MHz last 800000 ns. The first cast keeps the product in 64 bits.
    job.duration_ns = (uint64_t)job.frames * bits * 1000000000ull / job.frequency;
    job.mosi.clear();
    job.miso.clear();
    job.mosi.reserve(length);
    job.miso.reserve(length);
    // Rounded up to ticks of 100000 ns: 800000 ns gives 8 ticks, 80000 ns gives 1. A fixed time of
    // 0 behaves like completion at once.
    job.ticks = bus->completion == SIM_SPI_COMPLETE_CLOCKED ? (k_ticks_t)((job.duration_ns + 99999) / 100000)
                : bus->completion == SIM_SPI_COMPLETE_AFTER ? bus->after
                                                             : 0;
    // An empty transfer has no frames to spread over time, so it finishes here even when a fixed
    // time is set.
    if (job.ticks == 0 || job.frames == 0) {
        run_frames(bus, job.frames, levels);
        finish_locked(dev, bus, 0);
        return 0;
    }
    // Initialised on first use and then restarted for each timed transfer; sim_spi_reset leaves it
    // ready.
    if (!bus->timer_ready) {
        k_timer_init(&bus->timer, clocked_step, nullptr);
        bus->timer_ready = true;
    }
    k_timer_user_data_set(&bus->timer, bus);
    // Expires every tick until clocked_step has run the last frame and stops it.
    k_timer_start(&bus->timer, K_TICKS(1), K_TICKS(1));
    unlock();
    return 0;
}

int release(const device *, const spi_config *) { return 0; }

const spi_driver_api sim_spi_api = {transceive_async, release};

// Chip-select edges reach the peripherals, with the pin bank locked.
void pin_level_changed(void *, int pin, int level) {
    for (int b = 0; b < SIM_SPI_BUS_COUNT; b++) {
        bus_t *bus = &buses[b];
        for (int i = 0; i < bus->count; i++) {
            attached_t &a = bus->attached[i];
            if (a.cs_pin != pin) {
                continue;
            }
            lock();
            // Peripherals may share a pin with opposite active levels, so one edge can select one
            // and deselect another.
            a.peripheral->select(level == a.cs_active);
            unlock();
        }
    }
}

const sim_pin_watcher_t pin_watcher = {pin_level_changed, nullptr, nullptr};

} // namespace

DEVICE_DEFINE(flexcomm1_lpspi1, "flexcomm1_lpspi1", nullptr, &buses[0], nullptr, &sim_spi_api);

namespace {
// Entry i must be the device of buses[i], as bus_of and device_of both convert through this index.
const device *const bus_devices[SIM_SPI_BUS_COUNT] = {&flexcomm1_lpspi1};
const device *device_of(const bus_t *bus) { return bus_devices[bus - buses]; }
} // namespace

const device *sim_spi_bus(int index) { return index >= 0 && index < SIM_SPI_BUS_COUNT ? bus_devices[index] : nullptr; }

int sim_spi_bus_index(const device *dev) {
    for (int i = 0; i < SIM_SPI_BUS_COUNT; i++) {
        if (dev == bus_devices[i]) {
            return i;
        }
    }
    return -1;
}

// The peripheral is not told its current selection here; select is called on later edges of its
// pin.
bool sim_spi_attach(const device *dev, sim_spi_peripheral_t *peripheral, int cs_pin, int cs_active_level,
                    int dc_pin) {
    bus_t *bus = bus_of(dev);
    if (bus == nullptr || bus->count == max_peripherals) {
        return false;
    }
    lock();
    // The active level is reduced to 0 or 1 so that it compares equal to pin levels.
    bus->attached[bus->count++] = attached_t{peripheral, cs_pin, cs_active_level ? 1 : 0, dc_pin};
    bool first = !watching_pins;
    watching_pins = true;
    unlock();
    // One pin watcher serves every bus and stays across sim_spi_reset, so it is registered once.
    // This happens after unlocking because the pin bank comes first in the lock order.
    if (first) {
        sim_pins_watch(&pin_watcher);
    }
    return true;
}

int sim_spi_peripheral_count(const device *dev) {
    bus_t *bus = bus_of(dev);
    return bus == nullptr ? 0 : bus->count;
}

// On an error the outputs are left untouched.
int sim_spi_peripheral_pins(const device *dev, int index, int *cs_pin, int *dc_pin) {
    bus_t *bus = bus_of(dev);
    if (bus == nullptr || index < 0 || index >= bus->count) {
        return -OS_EINVAL;
    }
    *cs_pin = bus->attached[index].cs_pin;
    *dc_pin = bus->attached[index].dc_pin;
    return 0;
}

// Watchers stay registered. With no record applied, the next transfer counts as reconfigured even
// if it passes the same record as before.
void sim_spi_reset(void) {
    lock();
    for (bus_t &bus : buses) {
        bus.count = 0;
        bus.applied = nullptr; // a reset controller has no configuration
        bus.completion = SIM_SPI_COMPLETE_AT_ONCE;
        bus.after = 0;
    }
    unlock();
}

// Takes effect from the next transfer, since a running one fixed its ticks at the start. An
// unknown device is ignored.
void sim_spi_set_completion(const device *dev, sim_spi_completion_t mode, k_ticks_t after) {
    if (bus_t *bus = bus_of(dev)) {
        lock();
        bus->completion = mode;
        bus->after = after;
        unlock();
    }
}

sim_spi_completion_t sim_spi_completion(const device *dev, k_ticks_t *after) {
    bus_t *bus = bus_of(dev);
    *after = bus != nullptr ? bus->after : 0;
    return bus != nullptr ? bus->completion : SIM_SPI_COMPLETE_AT_ONCE;
}

// Keeps the pointer, so the watcher must live until it is unwatched. When the table is full the
// call does nothing.
void sim_spi_watch(const sim_spi_watcher_t *watcher) {
    lock();
    if (watcher_count < (int)(sizeof watchers / sizeof watchers[0])) {
        watchers[watcher_count++] = watcher;
    }
    unlock();
}

void sim_spi_unwatch(const sim_spi_watcher_t *watcher) {
    lock();
    for (int i = 0; i < watcher_count; i++) {
        if (watchers[i] == watcher) {
            // The last entry fills the gap, so the order in which watchers are told can change.
            watchers[i] = watchers[--watcher_count];
            break;
        }
    }
    unlock();
}

void sim_spi_lock(void) { pthread_mutex_lock(&bus_mutex); }
void sim_spi_unlock(void) { pthread_mutex_unlock(&bus_mutex); }
