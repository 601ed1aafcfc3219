// The wiring file (--wiring FILE, YAML): the simulated parts attached to the board, where
// they are attached, their options and output paths. Each kind of part is one file that
// defines a reader for its fields (SIM_PART_KIND_DEFINE); the reader's typed field readers
// report any error with the line it is on, and the program then ends with status 2.
//
// Host-only code, run before the board starts (reading) and on the simulation's own threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/rtos/sim_registry.h"
#include "lib/rtos/timeout.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/event_log.h"

namespace YAML {
class Node;
}

class sim_fields_t;

// A part on the board. Parts are read anew at every boot (a reset re-reads the file); what
// they keep over a reset they carry themselves.
class sim_part_t {
public:
    virtual ~sim_part_t() = default;
    // Reads the part's fields (name and kind are read already); fields.fail reports an error.
    virtual void read(sim_fields_t &fields) = 0;
    // Attaches the part to the pins; first_boot is true at power-up only.
    virtual void start(bool first_boot) { (void)first_boot; }
    // A pin this part listens to changed (see sim_fields_t::listen).
    virtual void level_changed(int pin, int level) {
        (void)pin;
        (void)level;
    }
    // "part NAME ARGS...": argv[0] is the part's name. False answers err with the reply.
    virtual bool command(int argc, char **argv, sim_reply_t *reply);
    // What a reset carries for it (no spaces or commas), and taking it back.
    virtual std::string carry() { return ""; }
    virtual void resume(const std::string &text) { (void)text; }
    // A short description for "part": where it is attached.
    virtual std::string where() { return ""; }

    std::string name;
    const char *kind = "";
    int line = 0;
};

// The fields of one part (or of one item in a list of a part), read by type. Reading a field
// marks it as known; once the kind's reader returns, any field it did not read is an error.
class sim_fields_t {
public:
    sim_fields_t(const YAML::Node &node, sim_part_t *part, const char *context);
    ~sim_fields_t();

    // A pin, by the chip's name or the board's; the part claims it (a pin serves one part).
    int pin(const char *key);
    std::vector<int> pins(const char *key, size_t count);
    std::string text(const char *key);
    std::string text_or(const char *key, const std::string &fallback);
    // One of the choices (their index), or the fallback's index when the field is absent.
    int choice(const char *key, const std::vector<const char *> &choices, int fallback = -1);
    bool flag(const char *key, bool fallback);
    int64_t integer(const char *key, int64_t low, int64_t high, int64_t fallback);
    // A time: "2 s", "300 ms", "1.5s", "250 us", or a plain number of seconds; in ticks.
    k_ticks_t duration(const char *key);
    // An output file, relative to the wiring file's directory.
    std::string output_path(const char *key, const std::string &fallback);
    // Each item of a list of maps; errors name the item ("step 2").
    void each(const char *key, const char *item_name, const std::function<void(sim_fields_t &item)> &read_item);
    bool has(const char *key) const;
    int line_of(const char *key) const;
    int line() const;
    [[noreturn]] void fail(const char *key, const std::string &message) const;
    // Every field must have been read: one that was not is an error.
    void finish();
    // The part hears the pin's level changes through level_changed.
    void listen(int pin);

    sim_part_t *part() const { return part_; }

private:
    struct state_t;
    int pin_value(const YAML::Node &value, const char *key);
    state_t *state_;
    sim_part_t *part_;
};

struct sim_part_kind_t {
    const char *name;
    sim_part_t *(*create)(void);
};

template <class part_class> sim_part_t *sim_part_create() { return new part_class; }

// A kind of part: its name in the file, and its class (derived from sim_part_t).
#define SIM_PART_KIND_DEFINE(sym, name, part_class)                                                \
    static const sim_part_kind_t sym = {(name), sim_part_create<part_class>};                      \
    SIM_REGISTRY_ADD(lodestone_part_kinds, sim_part_kind_t, sym)

// The part of that name, or null.
sim_part_t *sim_wiring_find(const std::string &name);
// Begins a "part" event of the part: its name and kind, then the kind's own fields.
void sim_part_event_begin(sim_event_t *event, const sim_part_t *part);
