// The pin bank: per-pin state, nets, the level rule, watchers, interrupt conditions and faults.
// One host lock guards it; interrupts are raised after it is given up.

#include "lib/rtos/sim_pins.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_pins_private.h"

namespace {

// Keeps the electrical state of each pin and derives its level from whatever drives or pulls the
// net it is on. A change that can move a level takes the lock, alters the pin, lets
// settle_net_locked work out the whole net and ends in unlock_and_raise. Settling stores the level
// in every pin of the net, marks pending interrupts and calls the watchers with the lock still
// held, so a watcher must not call back into the bank. Port interrupts are raised after the
// unlock, so their handling can use the bank, for instance to collect the marks with
// sim_bank_take_pending.
struct pin_t {
    gpio_flags_t flags;
    gpio_flags_t int_flags;
    // The output value, remembered even while the pin is not an output.
    bool latch;
    sim_pin_drive_t drive;
    sim_pin_drive_t pull;
    uint8_t level;
    bool conflict;
    // The lowest pin number on the same net; a pin wired to nothing has its own. Loops over a net
    // rely on this and start there.
    int net;
    int failures_left; // configurations still to refuse
    int failure;
};

pthread_mutex_t bank_mutex = PTHREAD_MUTEX_INITIALIZER;
pin_t pins[SIM_PIN_COUNT];
bool callbacks_refused[GPIO_PORT_COUNT];
// One bit per pin, kept until sim_bank_take_pending collects it or the pin's interrupt is
// disabled.
gpio_port_pins_t pending[GPIO_PORT_COUNT];
int floating_level = 0;
const sim_pin_watcher_t *watchers[8];
int watcher_count = 0;

constexpr gpio_flags_t int_mask = GPIO_INT_ENABLE | GPIO_INT_EDGE | GPIO_INT_LOW_0 | GPIO_INT_HIGH_1;

void reset_locked() {
    for (int i = 0; i < SIM_PIN_COUNT; i++) {
        // The net is set to i, so each pin starts alone on its own net.
        pins[i] = pin_t{GPIO_DISCONNECTED, 0, false, SIM_PIN_FREE, SIM_PIN_FREE, (uint8_t)floating_level, false, i, 0, 0};
    }
    memset(callbacks_refused, 0, sizeof callbacks_refused);
    memset(pending, 0, sizeof pending);
}

bool initialised = false;

void ensure_initialised_locked() {
    // Zeroed static storage would put every pin on net 0, as if all were wired together, so the
    // first lock sets the real starting state.
    if (!initialised) {
        initialised = true;
        reset_locked();
    }
}

void lock() {
    pthread_mutex_lock(&bank_mutex);
    ensure_initialised_locked();
}

void unlock() { pthread_mutex_unlock(&bank_mutex); }

bool is_output(const pin_t &p) { return (p.flags & GPIO_OUTPUT) != 0; }
// Compared with the whole mask, so a pin that has only some of its bits does not count as
// open-drain.
bool is_open_drain(const pin_t &p) { return (p.flags & GPIO_OPEN_DRAIN) == GPIO_OPEN_DRAIN; }

struct driver_t {
    int rank; // 0 push-pull output, 1 open-drain output, 2 outside
    int level;
};

// The strong drivers on a pin: its own output and what drives it from outside.
int pin_drivers(const pin_t &p, driver_t out[2]) {
    int count = 0;
    if (is_output(p) && !is_open_drain(p)) {
        out[count++] = driver_t{0, p.latch};
    } else if (is_output(p) && !p.latch) {
        out[count++] = driver_t{1, 0};
    }
    if (p.drive != SIM_PIN_FREE) {
        // The drive value serves directly as the level and later as an index into seen, so low and
        // high must be 0 and 1.
        out[count++] = driver_t{2, p.drive};
    }
    return count;
}

void describe_drivers(int net, char *out, size_t size) {
    static const char *const kinds[] = {"output", "open-drain", "outside"};
    size_t used = 0;
    out[0] = 0;
    for (int i = net; i < SIM_PIN_COUNT && used < size; i++) {
        driver_t drivers[2];
        int count = pins[i].net == net ? pin_drivers(pins[i], drivers) : 0;
        for (int k = 0; k < count && used < size; k++) {
            char name[8];
            sim_pin_name(i, name);
            // snprintf returns the length it wanted, so used can pass size once the text is cut;
            // both loops test for that before size - used could wrap around.
            used += (size_t)snprintf(out + used, size - used, "%s%s %s %d", used ? ", " : "", name,
                                     kinds[drivers[k].rank], drivers[k].level);
        }
    }
}

void note_interrupt_locked(int pin, int old_level, int new_level) {
    gpio_flags_t f = pins[pin].int_flags;
    if (!(f & GPIO_INT_ENABLE) || old_level == new_level) {
        return;
    }
    // Edge and level conditions are handled alike here: a change to a level the pin asks for marks
    // it. With both level flags set, either change does.
    bool wanted = new_level ? (f & GPIO_INT_HIGH_1) != 0 : (f & GPIO_INT_LOW_0) != 0;
    if (wanted) {
        // Pins are numbered 32 to a port, so pin 42 is bit 10 of port 1.
        pending[pin / 32] |= 1u << (pin % 32);
    }
}

// Settles the net's level; a net nothing decides keeps the level its capacitance holds, or
// takes float_to when that is 0 or 1. Returns the ports that got new pending interrupts as a
// bit mask.
unsigned settle_net_locked(int net, int float_to = -1) {
    // Rank 3 means that no driver has been found yet.
    int best_rank = 3, best_level = 1;
    bool seen[2] = {false, false};
    bool pull_up = false, pull_down = false;
    for (int i = net; i < SIM_PIN_COUNT; i++) {
        const pin_t &p = pins[i];
        if (p.net != net) {
            continue;
        }
        pull_up = pull_up || (p.flags & GPIO_PULL_UP) || p.pull == SIM_PIN_HIGH;
        pull_down = pull_down || (p.flags & GPIO_PULL_DOWN) || p.pull == SIM_PIN_LOW;
        driver_t drivers[2];
        int count = pin_drivers(p, drivers);
        for (int k = 0; k < count; k++) {
            seen[drivers[k].level] = true;
            // The lowest rank wins, and low wins between equals. A push-pull high against an
            // outside low gives 1, two push-pull outputs that disagree give 0, and both cases
            // count as a conflict.
            if (drivers[k].rank < best_rank || (drivers[k].rank == best_rank && drivers[k].level < best_level)) {
                best_rank = drivers[k].rank;
                best_level = drivers[k].level;
            }
        }
    }
    int level = best_level;
    if (best_rank == 3) {
        // Pulls matter only when nothing drives the net. Pull-up and pull-down together cancel out
        // and leave it floating.
        level = pull_up != pull_down ? (pull_up ? 1 : 0) : float_to >= 0 ? float_to : pins[net].level;
    }
    bool conflict = seen[0] && seen[1];
    // Only the start of a conflict is reported, so settling the net again during the same fight
    // stays quiet.
    bool conflict_started = conflict && !pins[net].conflict;
    unsigned ports = 0;
    for (int i = net; i < SIM_PIN_COUNT; i++) {
        pin_t &p = pins[i];
        if (p.net != net) {
            continue;
        }
        p.conflict = conflict;
        if (p.level != level) {
            int old = p.level;
            p.level = (uint8_t)level;
            gpio_port_pins_t before = pending[i / 32];
            note_interrupt_locked(i, old, level);
            // A pin that was already marked adds no port, so an interrupt not yet collected is not
            // raised a second time.
            if (pending[i / 32] != before) {
                ports |= 1u << (i / 32);
            }
            for (int w = 0; w < watcher_count; w++) {
                if (watchers[w]->level_changed != nullptr) {
                    watchers[w]->level_changed(watchers[w]->arg, i, level);
                }
            }
        }
    }
    if (conflict_started) {
        char drivers[512];
        describe_drivers(net, drivers, sizeof drivers);
        for (int w = 0; w < watcher_count; w++) {
            if (watchers[w]->conflict != nullptr) {
                watchers[w]->conflict(watchers[w]->arg, net, drivers);
            }
        }
    }
    return ports;
}

// Gives up the lock, then raises the interrupts of the ports in the mask.
void unlock_and_raise(unsigned ports) {
    unlock();
    for (int port = 0; port < GPIO_PORT_COUNT; port++) {
        if (ports & (1u << port)) {
            gpio_sim_port_interrupt(port);
        }
    }
}

bool valid(int pin) { return pin >= 0 && pin < SIM_PIN_COUNT; }

} // namespace

void sim_pin_name(int pin, char *out) {
    unsigned index = (unsigned)pin % SIM_PIN_COUNT;
    snprintf(out, 8, "P%u_%02u", index / 32, index % 32);
}

int sim_pin_parse(const char *name) {
    // The tests run from left to right and stop at the first mismatch, so a short name is not read
    // past its terminator.
    if ((name[0] != 'P' && name[0] != 'p') || name[1] < '0' || name[1] >= '0' + GPIO_PORT_COUNT || name[2] != '_' ||
        name[3] < '0' || name[3] > '9' || name[4] < '0' || name[4] > '9' || name[5] != 0) {
        return -1;
    }
    int number = (name[3] - '0') * 10 + (name[4] - '0');
    // "P0_31" gives 31, while "P0_32" passes the digit tests but gives -1.
    return number < 32 ? (name[1] - '0') * 32 + number : -1;
}

void sim_pin_info(int pin, sim_pin_info_t *info) {
    lock();
    const pin_t &p = pins[pin];
    *info = sim_pin_info_t{p.flags, p.int_flags, p.latch, p.drive, p.pull, p.level, p.conflict, p.net};
    unlock();
}

int sim_pin_level(int pin) {
    lock();
    int level = pins[pin].level;
    unlock();
    return level;
}

void sim_pin_drive(int pin, sim_pin_drive_t drive) {
    if (!valid(pin)) {
        return;
    }
    lock();
    pins[pin].drive = drive;
    unlock_and_raise(settle_net_locked(pins[pin].net));
}

void sim_pin_pull(int pin, sim_pin_drive_t pull) {
    if (!valid(pin)) {
        return;
    }
    lock();
    pins[pin].pull = pull;
    unlock_and_raise(settle_net_locked(pins[pin].net));
}

void sim_pin_wire(int a, int b) {
    if (!valid(a) || !valid(b)) {
        return;
    }
    lock();
    // The smaller number survives, which keeps the net named after its lowest pin. For two pins
    // already joined both values are equal and no pin moves.
    int keep = pins[a].net < pins[b].net ? pins[a].net : pins[b].net;
    int gone = pins[a].net < pins[b].net ? pins[b].net : pins[a].net;
    for (pin_t &p : pins) {
        if (p.net == gone) {
            p.net = keep;
        }
    }
    // The joined net starts free of conflict, so a fight across the new wire is reported.
    for (pin_t &p : pins) {
        if (p.net == keep) {
            p.conflict = false;
        }
    }
    unlock_and_raise(settle_net_locked(keep));
}

void sim_pin_unwire(int pin) {
    if (!valid(pin)) {
        return;
    }
    lock();
    int old = pins[pin].net;
    int rest = -1;
    for (int i = 0; i < SIM_PIN_COUNT; i++) {
        if (i != pin && pins[i].net == old) {
            if (rest < 0) {
                rest = i;
            }
            // The rest stays joined and is renamed after its lowest pin: taking 2 out of the net
            // of 2, 5 and 9 leaves 5 and 9 on net 5.
            pins[i].net = rest;
        }
    }
    pins[pin].net = pin;
    pins[pin].conflict = false;
    unsigned ports = settle_net_locked(pin);
    if (rest >= 0) {
        // Cleared on both halves, so a fight that goes on after the split is reported anew.
        pins[rest].conflict = false;
        ports |= settle_net_locked(rest);
    }
    unlock_and_raise(ports);
}

void sim_pins_set_floating_level(int level) {
    lock();
    floating_level = level ? 1 : 0;
    unsigned ports = 0;
    for (int i = 0; i < SIM_PIN_COUNT; i++) {
        // Only the pin that names a net passes, so each net is settled once.
        if (pins[i].net == i) {
            ports |= settle_net_locked(i, floating_level);
        }
    }
    unlock_and_raise(ports);
}

void sim_pin_fail_configure(int pin, int count, int error) {
    if (!valid(pin)) {
        return;
    }
    lock();
    // Each refused configuration takes one off; a count of 0 or less refuses none.
    pins[pin].failures_left = count;
    pins[pin].failure = error;
    unlock();
}

void sim_pins_set_callback_support(int port, bool supported) {
    lock();
    callbacks_refused[port] = !supported;
    unlock();
}

void sim_pins_watch(const sim_pin_watcher_t *watcher) {
    lock();
    if (watcher_count < (int)(sizeof watchers / sizeof watchers[0])) {
        watchers[watcher_count++] = watcher;
    }
    unlock();
}

void sim_pins_unwatch(const sim_pin_watcher_t *watcher) {
    lock();
    for (int i = 0; i < watcher_count; i++) {
        if (watchers[i] == watcher) {
            watchers[i] = watchers[--watcher_count];
            break;
        }
    }
    unlock();
}

void sim_pins_power_on(void) {
    lock();
    floating_level = 0;
    // Clears wires, outside drives, pulls and faults along with the pins. Watchers stay registered
    // but are not told of the new levels, because no net is settled.
    reset_locked();
    unlock();
}

// --- The driver's side ---

int sim_bank_configure(int pin, gpio_flags_t flags) {
    lock();
    pin_t &p = pins[pin];
    // A refused configuration leaves the pin's flags and latch as they were.
    if (p.failures_left > 0) {
        p.failures_left--;
        int error = p.failure;
        unlock();
        return error;
    }
    // The initial-level flags act once on the latch and are not stored. With neither given the
    // latch keeps its value; with both, high wins. The net is settled after that, so the pin goes
    // straight to its initial level.
    p.flags = flags & ~(GPIO_OUTPUT_INIT_LOW | GPIO_OUTPUT_INIT_HIGH);
    if (flags & GPIO_OUTPUT_INIT_LOW) {
        p.latch = false;
    }
    if (flags & GPIO_OUTPUT_INIT_HIGH) {
        p.latch = true;
    }
    unlock_and_raise(settle_net_locked(p.net));
    return 0;
}

gpio_port_value_t sim_bank_port_read(int port) {
    lock();
    gpio_port_value_t value = 0;
    for (int n = 0; n < 32; n++) {
        const pin_t &p = pins[port * 32 + n];
        // A disconnected pin's input buffer is off: it reads 0.
        if ((p.flags & (GPIO_INPUT | GPIO_OUTPUT)) && p.level) {
            // This is the net's level and not the latch: a released open-drain output reads 0
            // while another driver holds the line low.
            value |= 1u << n;
        }
    }
    unlock();
    return value;
}

void sim_bank_port_write(int port, gpio_port_pins_t set, gpio_port_pins_t clear, gpio_port_pins_t toggle) {
    lock();
    unsigned ports = 0;
    for (int n = 0; n < 32; n++) {
        gpio_port_pins_t bit = 1u << n;
        if (!((set | clear | toggle) & bit)) {
            continue;
        }
        pin_t &p = pins[port * 32 + n];
        bool latch = p.latch;
        // Applied in the order set, clear, toggle: a bit in both set and clear ends low, and so
        // does one in both set and toggle.
        latch = (set & bit) ? true : latch;
        latch = (clear & bit) ? false : latch;
        latch = (toggle & bit) ? !latch : latch;
        if (latch != p.latch) {
            p.latch = latch;
            // Pins change one after another from bit 0 up, but their interrupts are raised
            // together once the whole port is written.
            ports |= settle_net_locked(p.net);
        }
    }
    unlock_and_raise(ports);
}

int sim_bank_interrupt_configure(int pin, gpio_flags_t flags) {
    lock();
    if (callbacks_refused[pin / 32]) {
        unlock();
        return -OS_ENOSYS;
    }
    pin_t &p = pins[pin];
    p.int_flags = (flags & GPIO_INT_DISABLE) ? 0 : (flags & int_mask);
    unsigned ports = 0;
    // A level interrupt whose level is already there is raised at once.
    gpio_flags_t f = p.int_flags;
    if ((f & GPIO_INT_ENABLE) && !(f & GPIO_INT_EDGE) &&
        ((p.level && (f & GPIO_INT_HIGH_1)) || (!p.level && (f & GPIO_INT_LOW_0)))) {
        pending[pin / 32] |= 1u << (pin % 32);
        ports = 1u << (pin / 32);
    }
    if (!(f & GPIO_INT_ENABLE)) {
        // Drops a mark not yet collected, so an event from before the disable is not delivered
        // later.
        pending[pin / 32] &= ~(1u << (pin % 32));
    }
    unlock_and_raise(ports);
    return 0;
}

bool sim_bank_callbacks_supported(int port) {
    lock();
    bool supported = !callbacks_refused[port];
    unlock();
    return supported;
}

gpio_port_pins_t sim_bank_take_pending(int port) {
    lock();
    // Read and cleared under one lock, so a mark set by another thread in between cannot be lost.
    gpio_port_pins_t taken = pending[port];
    pending[port] = 0;
    unlock();
    return taken;
}
