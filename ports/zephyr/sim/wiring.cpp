// The wiring file: its sections, the registry of part kinds, the typed field readers with the
// line of every error, the claims on pins, and the parts' life over the boots.

#include "ports/zephyr/sim/wiring.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/bus_logs.h"
#include "ports/zephyr/sim/pin_names.h"
#include "ports/zephyr/sim/pin_vcd.h"

// Turns a YAML description into live simulated parts and board settings, then passes pin changes,
// saved state and console commands to those parts. At boot configure parses the text, creates each
// part through the registry and hands it a field reader. Each reader notes the keys it was asked
// for, so a leftover key is an error, and each pin is claimed by one part. Errors travel as an
// exception up to configure, which prints the place and refuses the boot. After that resume hands
// back what carry saved, and start begins the pin watching before it starts the parts.
SIM_REGISTRY_DECLARE(lodestone_part_kinds, sim_part_kind_t);

namespace {

// An error in the file: where, and what.
struct wiring_error_t {
    // Counted from 1; 0 means that no place is known, and configure then prints the message
    // without a line number.
    int line;
    std::string message;
};

// Does not return, so the code after a failed check can rely on what was checked. configure
// catches the exception for a file given with --wiring.
[[noreturn]] void fail_at(int line, const std::string &message) { throw wiring_error_t{line, message}; }

// The parser counts lines from 0 and editors from 1, hence the added 1. A node without a position
// gives 0.
int line_of_node(const YAML::Node &node) { return node.Mark().is_null() ? 0 : node.Mark().line + 1; }

const char *path_option = nullptr;
std::string file_directory;
// These stay at file scope because the setters that configure calls may keep the bare pointer, as
// those for the pin and SPI waveforms do; a local string would leave them pointing at freed text.
std::string events_output, vcd_output, i2c_log_output, spi_log_output;
// 0 is low and 1 is high, the positions in the list given to choice; -1 means the file doesn't
// say, and configure then leaves the pins' floating level alone.
int floating_level = -1;
// Owns the parts. claims and listeners hold bare pointers into it, which stay valid as the vector
// grows because only the owning pointers move.
std::vector<std::unique_ptr<sim_part_t>> parts;
// pin -> the part that claimed it.
std::map<int, sim_part_t *> claims;
// Indexed by pin number and filled by listen while the fields are read; hear_level walks it at
// each level change.
std::vector<sim_part_t *> listeners[SIM_PIN_COUNT];

const sim_part_kind_t *find_kind(const std::string &name) {
    const sim_part_kind_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_part_kinds);
    const sim_part_kind_t *const *end = SIM_REGISTRY_END(lodestone_part_kinds);
    // The registry is an array of pointers to kinds. A null start counts as an empty registry, so
    // the search finds nothing instead of reading through it.
    for (const sim_part_kind_t *const *at = begin; begin != nullptr && at < end; at++) {
        if (name == (*at)->name) {
            return *at;
        }
    }
    return nullptr;
}

std::string kind_names() {
    // The set sorts the names and drops repeats, so the error text doesn't depend on the order in
    // which the kinds were registered.
    std::set<std::string> names;
    const sim_part_kind_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_part_kinds);
    const sim_part_kind_t *const *end = SIM_REGISTRY_END(lodestone_part_kinds);
    for (const sim_part_kind_t *const *at = begin; begin != nullptr && at < end; at++) {
        names.insert((*at)->name);
    }
    std::string text;
    for (const std::string &name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// The keys of a map, each once: a key given twice is an error.
void check_keys_once(const YAML::Node &map) {
    std::set<std::string> seen;
    for (const auto &entry : map) {
        std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "";
        if (!entry.first.IsScalar()) {
            // Refusing keys that are lists or maps here is what lets finish and read_root take the
            // scalar text of a key without checking it again.
            fail_at(line_of_node(entry.first), "a key must be a name");
        }
        if (!seen.insert(key).second) {
            fail_at(line_of_node(entry.first), "'" + key + "' is given twice");
        }
    }
}

// The allowed characters exclude the '=' and ',' that separate the entries in carry's text, and
// the space that would split a name into two command words.
bool valid_part_name(const std::string &name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        // The cast matters for bytes above 127: isalnum is undefined for a negative char.
        if (!isalnum((unsigned char)c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// Keeps the slash, so that a file name can be appended directly: "boards/a.yaml" gives "boards/",
// and "a.yaml" gives an empty text, which leaves paths relative to the working directory.
std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// With the wiring file "boards/a.yaml", "out.vcd" becomes "boards/out.vcd", while "/tmp/out.vcd"
// stays as it is.
std::string relative_to_file(const std::string &path) { return path[0] == '/' ? path : file_directory + path; }

} // namespace

// --- Fields ---

struct sim_fields_t::state_t {
    YAML::Node node;
    std::string context; // "part 'red' (led)"
    // The keys that a reader has asked for, whether present or not; finish compares the map with
    // this set.
    std::set<std::string> read;
};

sim_fields_t::sim_fields_t(const YAML::Node &node, sim_part_t *part, const char *context)
    : state_(nullptr), part_(part) {
    if (!node.IsMap()) {
        fail_at(line_of_node(node), std::string(context) + " must be a map of fields");
    }
    check_keys_once(node);
    // Allocated last: when a check above throws, the destructor doesn't run, and there is nothing
    // yet to free.
    state_ = new state_t{node, context, {}};
}

sim_fields_t::~sim_fields_t() { delete state_; }

// A key written without a value counts as present, so it meets the reader's type error and not the
// fallback.
bool sim_fields_t::has(const char *key) const { return bool(state_->node[key]); }

int sim_fields_t::line() const { return line_of_node(state_->node); }

int sim_fields_t::line_of(const char *key) const {
    YAML::Node value = state_->node[key];
    // A missing field has no line of its own, so the error points at the map that should have held
    // it.
    return value ? line_of_node(value) : line();
}

void sim_fields_t::fail(const char *key, const std::string &message) const {
    fail_at(key != nullptr ? line_of(key) : line(), state_->context + ": " + message);
}

namespace {

// The field's scalar text; absent or not a single value is an error.
std::string scalar(const sim_fields_t &fields, const YAML::Node &node, const char *key, const char *what) {
    // Absence is tested first, so that a missing field is reported as missing and not as having
    // the wrong form.
    if (!node) {
        fields.fail(key, std::string("needs the field '") + key + "'");
    }
    if (!node.IsScalar()) {
        fields.fail(key, std::string("'") + key + "' must be " + what);
    }
    return node.Scalar();
}

} // namespace

std::string sim_fields_t::text(const char *key) {
    state_->read.insert(key);
    return scalar(*this, state_->node[key], key, "a text");
}

std::string sim_fields_t::text_or(const char *key, const std::string &fallback) {
    return has(key) ? text(key) : (state_->read.insert(key), fallback);
}

// Looks the name up, then claims the pin for this reader's part. Claims go by pin number, so two
// names for one pin collide, and so does one part naming the same pin twice.
int sim_fields_t::pin_value(const YAML::Node &value, const char *key) {
    if (!value.IsScalar()) {
        fail_at(line_of_node(value), state_->context + ": '" + key + "' must be a pin name");
    }
    int pin = sim_pin_lookup(value.Scalar().c_str());
    if (pin < 0) {
        fail_at(line_of_node(value), state_->context + ": no pin '" + value.Scalar() + "'");
    }
    auto claimed = claims.find(pin);
    if (claimed != claims.end()) {
        char name[8];
        // Reports the name that belongs to the pin number, which may differ from the one written
        // in the file.
        sim_pin_name(pin, name);
        fail_at(line_of_node(value), state_->context + ": pin " + name + " is used by the part '" +
                                         claimed->second->name + "' (line " + std::to_string(claimed->second->line) +
                                         ") already");
    }
    claims[pin] = part_;
    return pin;
}

int sim_fields_t::pin(const char *key) {
    state_->read.insert(key);
    if (!has(key)) {
        fail(key, std::string("needs the field '") + key + "'");
    }
    return pin_value(state_->node[key], key);
}

std::vector<int> sim_fields_t::pins(const char *key, size_t count) {
    state_->read.insert(key);
    YAML::Node list = state_->node[key];
    if (!list) {
        fail(key, std::string("needs the field '") + key + "'");
    }
    // The length must match exactly, so a caller can index the result up to count - 1 without a
    // check.
    if (!list.IsSequence() || list.size() != count) {
        fail(key, std::string("'") + key + "' must be a list of " + std::to_string(count) + " pins");
    }
    std::vector<int> result;
    for (const YAML::Node &item : list) {
        result.push_back(pin_value(item, key));
    }
    return result;
}

int sim_fields_t::choice(const char *key, const std::vector<const char *> &choices, int fallback) {
    state_->read.insert(key);
    // A fallback below 0 makes the field required: the code goes on to scalar, which reports the
    // absence. Otherwise the result is the position in choices, so the order of that list carries
    // meaning.
    if (!has(key) && fallback >= 0) {
        return fallback;
    }
    std::string value = scalar(*this, state_->node[key], key, "one word");
    std::string listed;
    for (size_t i = 0; i < choices.size(); i++) {
        if (value == choices[i]) {
            return (int)i;
        }
        listed += (i ? ", " : "") + std::string(choices[i]);
    }
    fail(key, std::string("'") + key + "' must be one of " + listed + ", not '" + value + "'");
}

bool sim_fields_t::flag(const char *key, bool fallback) {
    // The text is compared as written, so only "false" and "true" pass; YAML's other spellings,
    // such as "yes" or "True", are errors.
    return choice(key, {"false", "true"}, fallback ? 1 : 0) == 1;
}

int64_t sim_fields_t::integer(const char *key, int64_t low, int64_t high, int64_t fallback) {
    state_->read.insert(key);
    if (!has(key)) {
        // The fallback is returned without a range check, so a caller can pass a value outside low
        // to high to mean "not given".
        return fallback;
    }
    std::string value = scalar(*this, state_->node[key], key, "a whole number");
    char *end = nullptr;
    // Base 0 takes the base from the prefix: "0x50" is 80 and "010" is 8. Text left after the
    // number, as in "12a", fails the test on end below.
    long long number = strtoll(value.c_str(), &end, 0);
    if (value.empty() || *end != 0 || number < low || number > high) {
        fail(key, "'" + std::string(key) + "' must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + value + "'");
    }
    return number;
}

k_ticks_t sim_fields_t::duration(const char *key) {
    state_->read.insert(key);
    std::string value = scalar(*this, state_->node[key], key, "a time");
    char *end = nullptr;
    double amount = strtod(value.c_str(), &end);
    while (*end == ' ') {
        end++;
    }
    // Ticks of 0.1 ms in one unit: 10000 for a second, 10 for a millisecond, 0.01 for a
    // microsecond. A bare number is in seconds, so "2" gives 20000 and "300 ms" gives 3000; -1
    // marks an unknown unit.
    double unit = strcmp(end, "s") == 0 || *end == 0 ? 1e4 : strcmp(end, "ms") == 0 ? 10 : strcmp(end, "us") == 0 ? 1e-2 : -1;
    double ticks = amount * unit;
    // The negated comparison also refuses NaN, which a plain "ticks < 0" would let through. The
    // upper bound refuses infinity and keeps the rounding below within 64 bits.
    if (end == value.c_str() || unit < 0 || !(ticks >= 0) || ticks > 1e15) {
        fail(key, "'" + std::string(key) + "' must be a time such as 2 s, 300 ms or 250 us, not '" + value + "'");
    }
    // The tolerance forgives floating-point error in the product, while a real fraction is
    // refused: "50 us" is half a tick.
    if (std::fabs(ticks - std::round(ticks)) > 1e-6) {
        fail(key, "'" + std::string(key) + "' must be a whole number of 0.1 ms, not '" + value + "'");
    }
    return (k_ticks_t)std::llround(ticks);
}

std::string sim_fields_t::output_path(const char *key, const std::string &fallback) {
    if (!has(key)) {
        state_->read.insert(key);
        return fallback;
    }
    std::string path = text(key);
    // relative_to_file looks at the first character, and an empty text would otherwise name the
    // directory itself.
    if (path.empty()) {
        fail(key, "'" + std::string(key) + "' must name a file");
    }
    return relative_to_file(path);
}

void sim_fields_t::each(const char *key, const char *item_name,
                        const std::function<void(sim_fields_t &item)> &read_item) {
    state_->read.insert(key);
    YAML::Node list = state_->node[key];
    if (!list) {
        fail(key, std::string("needs the field '") + key + "'");
    }
    if (!list.IsSequence()) {
        fail(key, std::string("'") + key + "' must be a list");
    }
    int index = 0;
    for (const YAML::Node &item : list) {
        std::string context = state_->context + ", " + item_name + " " + std::to_string(++index);
        // Each item gets its own reader and so its own set of read keys, but keeps the same part:
        // pins claimed inside the list belong to the part that holds it.
        sim_fields_t fields(item, part_, context.c_str());
        read_item(fields);
        fields.finish();
    }
}

// To be called after the last field is read: a key that no reader has asked for by then counts as
// unknown, which is how misspelled optional fields are caught.
void sim_fields_t::finish() {
    for (const auto &entry : state_->node) {
        if (state_->read.count(entry.first.Scalar()) == 0) {
            fail_at(line_of_node(entry.first), state_->context + ": no field '" + entry.first.Scalar() + "'");
        }
    }
}

void sim_fields_t::listen(int pin) {
    // A pin number out of range, such as -1 for a pin that isn't connected, is ignored. Listening
    // twice to one pin delivers each change twice.
    if (pin >= 0 && pin < SIM_PIN_COUNT) {
        listeners[pin].push_back(part_);
    }
}

bool sim_part_t::command(int argc, char **argv, sim_reply_t *reply) {
    // argv[0] is the part's name, because run_part drops the command word; a count of 1 therefore
    // means that no arguments were given.
    if (argc == 1) {
        sim_reply_printf(reply, "%s %s", kind, where().c_str());
        return true;
    }
    sim_reply_printf(reply, "the %s %s takes no command", kind, name.c_str());
    return false;
}

// Fills in the fields common to part events and leaves the event open; the caller adds its own and
// emits it.
void sim_part_event_begin(sim_event_t *event, const sim_part_t *part) {
    sim_event_begin(event, "part");
    sim_event_add_str(event, "part", part->name.c_str());
    sim_event_add_str(event, "kind", part->kind);
}

// The part stays owned by the list, and null means that there is none. read_part refuses repeated
// names, so the first match is the only one.
sim_part_t *sim_wiring_find(const std::string &name) {
    for (const auto &part : parts) {
        if (part->name == name) {
            return part.get();
        }
    }
    return nullptr;
}

// --- The file ---

namespace {

void read_board_section(const YAML::Node &node) {
    sim_fields_t fields(node, nullptr, "board");
    floating_level = fields.has("floating") ? fields.choice("floating", {"low", "high"}) : -1;
    fields.finish();
}

void read_outputs_section(const YAML::Node &node) {
    sim_fields_t fields(node, nullptr, "outputs");
    // The paths are only stored here; configure passes them on once the whole file has been read
    // without an error.
    events_output = fields.output_path("events", "");
    vcd_output = fields.output_path("vcd", "");
    i2c_log_output = fields.output_path("i2c_log", "");
    spi_log_output = fields.output_path("spi_log", "");
    fields.finish();
}

void read_part(const YAML::Node &node, std::map<std::string, int> &counts) {
    if (!node.IsMap()) {
        fail_at(line_of_node(node), "a part must be a map of fields");
    }
    YAML::Node kind_node = node["kind"];
    if (!kind_node) {
        fail_at(line_of_node(node), "a part needs the field 'kind'");
    }
    std::string kind_name = kind_node.IsScalar() ? kind_node.Scalar() : "";
    const sim_part_kind_t *kind = find_kind(kind_name);
    if (kind == nullptr) {
        fail_at(line_of_node(kind_node), "no part kind '" + kind_name + "' (kinds: " + kind_names() + ")");
    }
    // The count goes up for named parts too: if the first led is named "red", an unnamed second
    // one becomes "led2".
    std::string name = kind_name + std::to_string(++counts[kind_name]);
    YAML::Node name_node = node["name"];
    if (name_node) {
        name = name_node.IsScalar() ? name_node.Scalar() : "";
        if (!valid_part_name(name)) {
            fail_at(line_of_node(name_node), "a part's name is one word of letters, digits, '_' and '-'");
        }
    }
    // Also catches a given name that equals one made up for an earlier part, and the reverse.
    if (sim_part_t *other = sim_wiring_find(name)) {
        fail_at(line_of_node(name_node ? name_node : node),
                "a part named '" + name + "' is on line " + std::to_string(other->line) + " already");
    }
    parts.emplace_back(kind->create());
    sim_part_t *part = parts.back().get();
    // Name and line are set before the fields are read, because a pin conflict found during
    // reading reports both from the part that holds the claim.
    part->name = name;
    part->kind = kind->name;
    part->line = line_of_node(node);
    std::string context = "part '" + name + "' (" + kind_name + ")";
    sim_fields_t fields(node, part, context.c_str());
    // Both values are known already; these two reads mark the keys as used, or finish would refuse
    // them.
    fields.text("kind");
    fields.text_or("name", name);
    part->read(fields);
    fields.finish();
}

void read_root(const YAML::Node &root) {
    if (root.IsNull()) {
        return; // an empty file attaches nothing
    }
    if (!root.IsMap()) {
        fail_at(line_of_node(root), "the file must be a map of sections: board, outputs, parts");
    }
    // With each section allowed once, a later one can't silently replace the settings of an
    // earlier one.
    check_keys_once(root);
    std::map<std::string, int> counts;
    for (const auto &section : root) {
        std::string key = section.first.Scalar();
        if (key == "board") {
            read_board_section(section.second);
        } else if (key == "outputs") {
            read_outputs_section(section.second);
        } else if (key == "parts") {
            if (!section.second.IsSequence()) {
                fail_at(line_of_node(section.second), "'parts' must be a list of parts");
            }
            for (const YAML::Node &part : section.second) {
                read_part(part, counts);
            }
        } else {
            fail_at(line_of_node(section.first), "no section '" + key + "' (sections: board, outputs, parts)");
        }
    }
}

void read_file(const char *path) {
    YAML::Node root;
    try {
        // BadFile derives from the parser's general exception, so its handler must come first to
        // tell an unreadable file from a malformed one.
        root = YAML::LoadFile(path);
    } catch (const YAML::BadFile &) {
        fail_at(0, std::string("cannot read it: ") + strerror(errno));
    } catch (const YAML::Exception &error) {
        fail_at(error.mark.is_null() ? 0 : error.mark.line + 1, "not YAML: " + error.msg);
    }
    read_root(root);
}

// Without a wiring file the board has the parts it usually carries on its I2C bus.
constexpr const char *default_wiring = "parts:\n"
                                       "  - {kind: eeprom, name: eeprom, bus: I2C, address: 0x50}\n"
                                       "  - {kind: tmp102, name: tmp102, bus: I2C, address: 0x48}\n";

bool apply_wiring(const char *value) { return (path_option = value), true; }

SIM_OPTION_DEFINE(option_wiring, "--wiring", "FILE", apply_wiring,
                  "attach the simulated parts that the wiring file FILE describes (YAML)");

// Every boot reads the file anew.
bool configure() {
    if (path_option == nullptr) {
        read_root(YAML::Load(default_wiring));
        return true;
    }
    // Must be set before the file is read, since output_path resolves relative paths against it
    // while reading.
    file_directory = directory_of(path_option);
    try {
        read_file(path_option);
    } catch (const wiring_error_t &error) {
        if (error.line > 0) {
            fprintf(stderr, "lodestone: %s:%d: %s\n", path_option, error.line, error.message.c_str());
        } else {
            fprintf(stderr, "lodestone: %s: %s\n", path_option, error.message.c_str());
        }
        return false;
    }
    // Before any pin is watched: this is how the pins come up.
    if (floating_level >= 0) {
        sim_pins_set_floating_level(floating_level);
    }
    // An unset output is skipped, so no default is set for it. The waveform writers prefer the
    // path from their command-line option, so the file's path applies only without one.
    if (!events_output.empty()) {
        sim_board_set_default_events_path(events_output.c_str());
    }
    if (!vcd_output.empty()) {
        sim_vcd_set_default_path(vcd_output.c_str());
    }
    if (!i2c_log_output.empty()) {
        sim_i2c_log_set_default_path(i2c_log_output.c_str());
    }
    if (!spi_log_output.empty()) {
        sim_spi_log_set_default_path(spi_log_output.c_str());
    }
    return true;
}

// "NAME=TEXT,NAME=TEXT" for the parts that carry something.
void carry(char *out, size_t size) {
    std::string text;
    for (const auto &part : parts) {
        // A part with nothing to save is left out and gets no resume call after the reset. The
        // text may contain '=' but not ',', because resume splits at each comma first.
        std::string carried = part->carry();
        if (!carried.empty()) {
            text += (text.empty() ? "" : ",") + part->name + "=" + carried;
        }
    }
    snprintf(out, size, "%s", text.c_str());
}

bool resume(const char *text) {
    std::string all = text;
    size_t at = 0;
    while (at < all.size()) {
        size_t comma = all.find(',', at);
        std::string item = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Only the first '=' separates: "a=b=c" hands "b=c" to the part "a".
        size_t equals = item.find('=');
        if (equals != std::string::npos) {
            // A name that is no longer present is passed over, since the file is read again at
            // each boot and may have changed in between.
            if (sim_part_t *part = sim_wiring_find(item.substr(0, equals))) {
                part->resume(item.substr(equals + 1));
            }
        }
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return true;
}

void hear_level(void *, int pin, int level) {
    for (sim_part_t *part : listeners[pin]) {
        part->level_changed(pin, level);
    }
}

const sim_pin_watcher_t watcher = {hear_level, nullptr, nullptr};

void start() {
    // Watching begins before the parts start, so that a level changed while they start reaches the
    // listeners too.
    sim_pins_watch(&watcher);
    for (const auto &part : parts) {
        // True on the first boot and false after a reset, so a part can tell a fresh start from a
        // continued one.
        part->start(sim_board_boot_count() == 1);
    }
}

// "part": every part; "part NAME ...": the part's own command.
bool run_part(int argc, char **argv, sim_reply_t *reply) {
    if (argc == 1) {
        for (size_t i = 0; i < parts.size(); i++) {
            sim_reply_printf(reply, "%s%s %s %s", i ? "; " : "", parts[i]->name.c_str(), parts[i]->kind,
                             parts[i]->where().c_str());
        }
        return true;
    }
    sim_part_t *part = sim_wiring_find(argv[1]);
    if (part == nullptr) {
        sim_reply_printf(reply, "no part %s", argv[1]);
        return false;
    }
    // Shifts the arguments by one: for "part red on" the part sees a count of 2, with "red" first
    // and "on" second.
    return part->command(argc - 1, argv + 1, reply);
}

SIM_COMMAND_DEFINE(command_part, "part", run_part, "part [NAME [ARGS...]]");

} // namespace

// The number sets this hook's place among the others and must stay below the SPI log's 45, whose
// start asks for the pins of the attached parts. configure supplies the default paths that the
// waveform hooks open in their power_up.
SIM_BOARD_HOOK_DEFINE(wiring_hook, 40, "parts", configure, nullptr, carry, resume, start);
