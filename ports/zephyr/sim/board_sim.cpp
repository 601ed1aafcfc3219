// The host program: options, boot, and resets by re-executing the program.

#include "ports/zephyr/sim/board_sim.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/hwinfo.h"
#include "lib/rtos/printk.h"
#include "lib/rtos/random.h"
#include "lib/rtos/reboot.h"
#include "lib/rtos/sim_clock.h"
#include "lib/rtos/sim_host.h"
#include "lib/rtos/sim_kernel.h"
#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/event_log.h"

// Turns a host process into the simulated board: it reads the options, builds the state of a first
// power-up or takes it over from the previous boot, and then runs the firmware on the simulated
// kernel. A reset logs its event, gathers what must survive into board, writes that as text into
// an environment variable and executes the same program again. The new process finds the variable
// and resumes instead of powering up. The arguments are the same, so the options are parsed anew
// at each boot. Other pieces join through registered options and through hooks, which run in
// ascending order at each stage.
SIM_REGISTRY_DECLARE(lodestone_options, sim_option_t);
SIM_REGISTRY_DECLARE(lodestone_board_hooks, sim_board_hook_t);

// The console's host side and the flash image, when the program has them.
void sim_console_start(void) __attribute__((weak));
void sim_flash_start(void) __attribute__((weak));

namespace {

// Its presence in the environment is what tells a boot after a reset from the first start.
constexpr const char *resume_variable = "LODESTONE_SIM_RESUME";
// The operating system's configuration gives the main thread this stack.
constexpr size_t board_main_stack_bytes = 24288;
// Bounds the whole resume text, the hooks' parts included, and also the part handed to one hook.
constexpr size_t resume_size = 64 * 1024;
// Both tables are indexed by sim_reset_kind_t, with SIM_RESET_POWER as the last index. A new kind
// needs an entry at the same place in each.
const char *const reset_kind_names[] = {"pin", "software", "watchdog", "brownout", "power"};
const uint32_t reset_kind_causes[] = {RESET_PIN, RESET_SOFTWARE, RESET_WATCHDOG, RESET_BROWNOUT, RESET_POR};

// What one boot of the program works with; carried over a reset.
struct board_state_t {
    // 1 at the first start, and one more after each reset, power cycles included.
    int boot;
    sim_reset_kind_t cause;
    // The board time at which this boot began: 0 at the first start, afterwards the time of the
    // reset.
    k_ticks_t time_base;
    // A copy used only between boots. While the firmware runs, the live words are those of
    // sim_noinit_ram.
    uint32_t noinit[SIM_NOINIT_WORDS];
    // -1 when no file was asked for, as with oslog_fd.
    int events_fd;
    int oslog_fd;
    int64_t give_up_ns; // --max-seconds: host time at which the run stops (0: never)
    sim_control_carry_t control;
};

board_state_t board;
char **program_argv;
// Taken when the board is left and not released: the process is replaced or ends while holding it.
pthread_mutex_t power_mutex = PTHREAD_MUTEX_INITIALIZER;

// What the options asked for.
sim_clock_mode_t clock_mode = SIM_CLOCK_REAL;
// The texts here and below point into argv and are not copied.
const char *control_spec = nullptr;
const char *events_path = nullptr;
const char *default_events_path = nullptr;
const char *oslog_path = nullptr;
uint64_t seed = 1;
// A separate flag, because 0 is a valid saved word.
bool saved_word_given = false;
uint32_t saved_word = 0;
sim_reset_kind_t first_cause = SIM_RESET_POWER;
double max_seconds = 0;
bool button_held = false;
bool show_help = false;
// The user button's pin, P0_23.
constexpr int button_pin = 23;

// --- Hooks of the other pieces, in their order ---

constexpr int max_hooks = 32;
const sim_board_hook_t *hooks[max_hooks];
int hook_count = 0;

// Gathers the registered hooks by insertion sort. With orders 10 and 30 in place, a hook of order
// 20 moves 30 up one slot and takes index 1. The strict comparison keeps hooks of equal order in
// registry order.
void collect_hooks() {
    const sim_board_hook_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_board_hooks);
    const sim_board_hook_t *const *end = SIM_REGISTRY_END(lodestone_board_hooks);
    for (const sim_board_hook_t *const *at = begin; begin != nullptr && at < end && hook_count < max_hooks; at++) {
        int i = hook_count++;
        while (i > 0 && hooks[i - 1]->order > (*at)->order) {
            hooks[i] = hooks[i - 1];
            i--;
        }
        hooks[i] = *at;
    }
}

// Runs one stage of every hook that has it; false as soon as one fails.
bool run_hooks(bool (*const sim_board_hook_t::*stage)(void)) {
    for (int i = 0; i < hook_count; i++) {
        // A hook without this stage counts as a success.
        if (hooks[i]->*stage != nullptr && !(hooks[i]->*stage)()) {
            return false;
        }
    }
    return true;
}

// The monotonic clock belongs to the host, not the process, so a deadline taken from it still
// holds after the program has executed itself again.
int64_t host_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Scrambles a number so that neighbouring inputs give unrelated results. Each step can be undone,
// so different inputs never collide, and the same input gives the same result in every run.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// RAM after power-up holds whatever it holds: here, a value drawn from the seed and the boot.
void fill_noinit_arbitrarily() {
    for (int i = 0; i < SIM_NOINIT_WORDS; i++) {
        // The boot number goes into the upper half and the word index into the lower, so each word
        // of each boot draws from its own input, while a run with the same seed repeats the same
        // RAM.
        board.noinit[i] = (uint32_t)mix(seed ^ ((uint64_t)board.boot << 32) ^ (uint64_t)i);
    }
}

// --- Options ---

bool parse_uint(const char *text, uint64_t *value, int base) {
    char *end = nullptr;
    // strtoull reports a number out of range only through errno and does not clear it on success.
    errno = 0;
    unsigned long long v = strtoull(text, &end, base);
    // strtoull would accept a minus sign and wrap around, turning -1 into the largest value.
    if (errno != 0 || end == text || *end != 0 || text[0] == '-') {
        return false;
    }
    *value = v;
    return true;
}

// The position in names becomes the clock mode, so the order must be that of sim_clock_mode_t. The
// clock command prints modes from a table in the same order.
bool apply_clock(const char *value) {
    const char *const names[] = {"real", "fast", "manual"};
    for (int i = 0; i < 3; i++) {
        if (strcmp(value, names[i]) == 0) {
            clock_mode = (sim_clock_mode_t)i;
            return true;
        }
    }
    return false;
}
// The comma expression stores the pointer and then yields true, since any text is accepted here
// and checked when it is used.
bool apply_control(const char *value) { return (control_spec = value), true; }
bool apply_events(const char *value) { return (events_path = value), true; }
bool apply_oslog(const char *value) { return (oslog_path = value), true; }
bool apply_seed(const char *value) { return parse_uint(value, &seed, 0); }
bool apply_saved_word(const char *value) {
    uint64_t v;
    if (!parse_uint(value, &v, 0) || v > UINT32_MAX) {
        return false;
    }
    saved_word = (uint32_t)v;
    return saved_word_given = true;
}
bool apply_reset_cause(const char *value) { return sim_reset_kind_parse(value, &first_cause); }
bool apply_max_seconds(const char *value) {
    char *end = nullptr;
    max_seconds = strtod(value, &end);
    // The upper bound keeps the later conversion to nanoseconds within 64 bits: 1e7 seconds are
    // 1e16 ns. A NaN fails the comparisons and is refused as well.
    return end != value && *end == 0 && max_seconds > 0 && max_seconds < 1e7;
}
bool apply_button(const char *value) {
    if (strcmp(value, "held") != 0 && strcmp(value, "released") != 0) {
        return false;
    }
    button_held = strcmp(value, "held") == 0;
    return true;
}
// Takes two hexadecimal digits per byte, so 0a1b gives the bytes 0x0a and 0x1b. Empty text, an odd
// number of digits or too many bytes are refused.
bool apply_uid(const char *value) {
    uint8_t id[SIM_DEVICE_ID_MAX];
    size_t length = strlen(value);
    if (length == 0 || length % 2 != 0 || length / 2 > sizeof id) {
        return false;
    }
    for (size_t i = 0; i < length / 2; i++) {
        char pair[3] = {value[2 * i], value[2 * i + 1], 0};
        uint64_t byte;
        if (!parse_uint(pair, &byte, 16)) {
            return false;
        }
        id[i] = (uint8_t)byte;
    }
    // Set only once every pair has parsed, so bad text does not leave half an id behind.
    sim_hwinfo_set_device_id(id, length / 2);
    return true;
}
bool apply_help(const char *) { return show_help = true; }

SIM_OPTION_DEFINE(option_clock, "--clock", "real|fast|manual",
                  apply_clock, "how time passes: the host's clock, skipping waits, or only when told");
SIM_OPTION_DEFINE(option_control, "--control", "unix:PATH|fd:N", apply_control,
                  "serve the control channel on a socket");
SIM_OPTION_DEFINE(option_events, "--events", "FILE", apply_events, "write the event log (JSON lines) to FILE");
SIM_OPTION_DEFINE(option_oslog, "--oslog", "FILE|-", apply_oslog,
                  "write the operating system's diagnostics to FILE (- for standard error)");
SIM_OPTION_DEFINE(option_seed, "--seed", "N", apply_seed, "seed of the entropy source and of RAM after power-up");
SIM_OPTION_DEFINE(option_uid, "--uid", "HEX", apply_uid, "the board's unique id (up to 32 bytes)");
SIM_OPTION_DEFINE(option_saved_word, "--saved-word", "WORD", apply_saved_word,
                  "the saved word's content at power-up");
SIM_OPTION_DEFINE(option_reset_cause, "--reset-cause", "power|pin|software|watchdog|brownout",
                  apply_reset_cause, "the cause of the first boot");
SIM_OPTION_DEFINE(option_button, "--button", "held|released", apply_button, "the user button at power-up");
SIM_OPTION_DEFINE(option_max_seconds, "--max-seconds", "S", apply_max_seconds,
                  "stop after S seconds of host time (exit status 124)");
// A null value name marks an option that takes no value; its apply function is then called with
// null.
SIM_OPTION_DEFINE(option_help, "--help", nullptr, apply_help, "show this help");

const sim_option_t *find_option(const char *name) {
    const sim_option_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_options);
    const sim_option_t *const *end = SIM_REGISTRY_END(lodestone_options);
    for (const sim_option_t *const *at = begin; begin != nullptr && at < end; at++) {
        if (strcmp((*at)->name, name) == 0) {
            return *at;
        }
    }
    return nullptr;
}

void print_usage(FILE *out) {
    fprintf(out, "usage: %s [options]\n", program_argv[0]);
    const sim_option_t *const *begin = SIM_REGISTRY_BEGIN(lodestone_options);
    const sim_option_t *const *end = SIM_REGISTRY_END(lodestone_options);
    for (const sim_option_t *const *at = begin; begin != nullptr && at < end; at++) {
        char left[64];
        // Name and value are joined first so that the padding below applies to them as one column.
        snprintf(left, sizeof left, "%s%s%s", (*at)->name, (*at)->value_name ? " " : "",
                 (*at)->value_name ? (*at)->value_name : "");
        fprintf(out, "  %-44s %s\n", left, (*at)->help);
    }
}

// Accepts "--name value" and "--name=value".
bool parse_options(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        char name[64];
        const char *value = nullptr;
        // The first equals sign splits the argument, so --events=a=b names the file a=b.
        const char *equals = strchr(argv[i], '=');
        size_t name_length = equals ? (size_t)(equals - argv[i]) : strlen(argv[i]);
        if (name_length >= sizeof name) {
            name_length = sizeof name - 1;
        }
        memcpy(name, argv[i], name_length);
        name[name_length] = 0;
        const sim_option_t *option = find_option(name);
        if (option == nullptr) {
            fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            return false;
        }
        if (option->value_name != nullptr) {
            // Without an equals sign the next argument is consumed as the value, whatever it looks
            // like. At the end of the line there is none, and the option is reported as
            // incomplete.
            value = equals ? equals + 1 : (i + 1 < argc ? argv[++i] : nullptr);
            if (value == nullptr) {
                fprintf(stderr, "%s: %s needs %s\n", argv[0], name, option->value_name);
                return false;
            }
        } else if (equals) {
            fprintf(stderr, "%s: %s takes no value\n", argv[0], name);
            return false;
        }
        // Options take effect as they are read, so when one that stores a setting is repeated, the
        // last wins.
        if (!option->apply(value)) {
            fprintf(stderr, "%s: bad value for %s: %s\n", argv[0], name, value ? value : "");
            return false;
        }
    }
    return true;
}

// --- Carrying the board over a reset ---

void write_resume(char *out, size_t size) {
    // Writes fields separated by single spaces. read_resume expects exactly these keys in this
    // order, so both must change together.
    int n = snprintf(out, size, "boot=%d cause=%d base=%" PRId64 " events=%d oslog=%d giveup=%" PRId64
                     " listen=%d waiting=%d until=%" PRId64 " clients=",
                     board.boot, (int)board.cause, (int64_t)board.time_base, board.events_fd,
                     board.oslog_fd, board.give_up_ns, board.control.listen_fd, board.control.waiting_fd,
                     (int64_t)board.control.waiting_until);
    // snprintf returns the length the full text would have had, so n can pass size; the loops stop
    // when it does.
    for (int i = 0; i < board.control.client_count && n < (int)size; i++) {
        n += snprintf(out + n, size - (size_t)n, "%s%d", i ? "," : "", board.control.clients[i]);
    }
    n += snprintf(out + n, size - (size_t)n, " noinit=");
    for (int i = 0; i < SIM_NOINIT_WORDS && n < (int)size; i++) {
        n += snprintf(out + n, size - (size_t)n, "%s%08" PRIx32, i ? "," : "", board.noinit[i]);
    }
    for (int i = 0; i < hook_count && n < (int)size; i++) {
        if (hooks[i]->carry_key != nullptr && hooks[i]->carry != nullptr) {
            n += snprintf(out + n, size - (size_t)n, " %s=", hooks[i]->carry_key);
            if (n < (int)size) {
                hooks[i]->carry(out + n, size - (size_t)n);
                // The hook's own text is measured afterwards, so it must be terminated. It must
                // not contain a space either, because find_carried ends a value there.
                n += (int)strlen(out + n);
            }
        }
    }
}

// The text carried under key in what follows the board's own fields ("" when none).
void find_carried(const char *text, const char *key, char *out, size_t size) {
    out[0] = 0;
    size_t key_length = strlen(key);
    for (const char *at = strchr(text, ' '); at != nullptr; at = strchr(at + 1, ' ')) {
        // Requiring the equals sign right after the key keeps a key from matching a longer one
        // that starts the same way. With key disk, " disk=7,9 next=1" yields 7,9.
        if (strncmp(at + 1, key, key_length) == 0 && at[1 + key_length] == '=') {
            const char *value = at + 2 + key_length;
            size_t length = strcspn(value, " ");
            if (length >= size) {
                length = size - 1;
            }
            memcpy(out, value, length);
            out[length] = 0;
            return;
        }
    }
}

bool resume_hooks(const char *text) {
    // One buffer serves all hooks in turn, so a hook that needs its text later has to copy it.
    static char carried[resume_size];
    for (int i = 0; i < hook_count; i++) {
        if (hooks[i]->resume == nullptr) {
            continue;
        }
        if (hooks[i]->carry_key != nullptr) {
            find_carried(text, hooks[i]->carry_key, carried, sizeof carried);
        } else {
            carried[0] = 0;
        }
        if (!hooks[i]->resume(carried)) {
            return false;
        }
    }
    return true;
}

bool read_resume(const char *text) {
    // Parsing fills a copy, so text that fails halfway leaves board unchanged.
    board_state_t carried = board;
    int cause = 0;
    int64_t base = 0, until = 0;
    int used = 0;
    // Nine fields must convert. The %n at the end does not count as one; it leaves used at 0
    // unless the text matched up to "clients=". The range check on cause matters because cause
    // later indexes the reset tables.
    if (sscanf(text,
               "boot=%d cause=%d base=%" SCNd64 " events=%d oslog=%d giveup=%" SCNd64
               " listen=%d waiting=%d until=%" SCNd64 " clients=%n",
               &carried.boot, &cause, &base, &carried.events_fd, &carried.oslog_fd, &carried.give_up_ns,
               &carried.control.listen_fd, &carried.control.waiting_fd, &until, &used) != 9 ||
        used == 0 || cause < 0 || cause > SIM_RESET_POWER) {
        return false;
    }
    const char *at = text + used;
    carried.control.client_count = 0;
    // An empty client list puts at on the space before noinit, and the loop does not run.
    while (*at != ' ' && *at != 0 && carried.control.client_count < SIM_CONTROL_MAX_CLIENTS) {
        carried.control.clients[carried.control.client_count++] = (int)strtol(at, (char **)&at, 10);
        if (*at == ',') {
            at++;
        }
    }
    if (strncmp(at, " noinit=", 8) != 0) {
        return false;
    }
    at += 8;
    for (int i = 0; i < SIM_NOINIT_WORDS; i++) {
        carried.noinit[i] = (uint32_t)strtoul(at, (char **)&at, 16);
        if (*at == ',') {
            at++;
        }
    }
    carried.cause = (sim_reset_kind_t)cause;
    carried.time_base = base;
    carried.control.waiting_until = until;
    board = carried;
    return true;
}

// Clears the close-on-exec flag, which would otherwise close the descriptor during the
// re-execution. The resume text carries bare numbers, so the descriptors must stay open under the
// same ones. Negative means not open.
void keep_across_exec(int fd) {
    if (fd >= 0) {
        fcntl(fd, F_SETFD, 0);
    }
}

[[noreturn]] void reexecute() {
    keep_across_exec(board.events_fd);
    keep_across_exec(board.oslog_fd);
    keep_across_exec(board.control.listen_fd);
    for (int i = 0; i < board.control.client_count; i++) {
        keep_across_exec(board.control.clients[i]);
    }
    static char resume[resume_size];
    write_resume(resume, sizeof resume);
    setenv(resume_variable, resume, 1);
    // Names the running binary itself, so it works even if argv[0] was a relative path. On success
    // this does not return, and the other threads vanish with the old program.
    execv("/proc/self/exe", program_argv);
    fprintf(stderr, "lodestone: cannot re-execute for a reset: %s\n", strerror(errno));
    abort();
}

void reboot_requested(int type) {
    (void)type; // warm and cold reboots both restart the processor without clearing RAM
    sim_board_reset(SIM_RESET_SOFTWARE);
}

void *watchdog_main(void *) {
    for (;;) {
        // The deadline is an absolute host time, and what is left is computed afresh each round,
        // because a signal can cut the sleep short. With 2.5 seconds left, nap is 2 s and
        // 500000000 ns.
        int64_t left = board.give_up_ns - host_ns();
        if (left <= 0) {
            sim_event_t event;
            sim_event_begin(&event, "timeout");
            sim_event_emit(&event);
            _exit(124);
        }
        timespec nap = {(time_t)(left / 1000000000), (long)(left % 1000000000)};
        nanosleep(&nap, nullptr);
    }
    return nullptr;
}

int open_output(const char *path, bool append) {
    if (strcmp(path, "-") == 0) {
        return dup(STDERR_FILENO);
    }
    // Append mode makes each write land at the end of the file, even if something else writes to
    // it too.
    return open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC | O_APPEND), 0644);
}

// The first start of the program: the board is powered up.
bool power_up() {
    board.boot = 1;
    board.cause = first_cause;
    board.time_base = 0;
    // Needs board.boot to be set already, since the boot number goes into the values.
    fill_noinit_arbitrarily();
    // Applies to the first start only: a power cycle draws this word from the seed like the
    // others.
    if (saved_word_given) {
        board.noinit[0] = saved_word;
    }
    board.events_fd = board.oslog_fd = -1;
    // The default path counts only when --events was not given; with neither, no event log is
    // opened.
    const char *const paths[] = {events_path != nullptr ? events_path : default_events_path, oslog_path};
    int *const fds[] = {&board.events_fd, &board.oslog_fd};
    for (int i = 0; i < 2; i++) {
        if (paths[i] != nullptr && (*fds[i] = open_output(paths[i], false)) < 0) {
            fprintf(stderr, "lodestone: cannot open %s: %s\n", paths[i], strerror(errno));
            return false;
        }
    }
    // Fixed once as an absolute time and carried over resets, so the limit covers the whole run
    // and not each boot.
    board.give_up_ns = max_seconds > 0 ? host_ns() + (int64_t)(max_seconds * 1e9) : 0;
    board.control = sim_control_carry_t{-1, {}, 0, -1, 0};
    if (control_spec != nullptr) {
        char error[256];
        if (!sim_control_open(control_spec, &board.control, error, sizeof error)) {
            fprintf(stderr, "lodestone: %s\n", error);
            return false;
        }
    }
    return true;
}

void log_boot() {
    sim_event_t event;
    sim_event_begin(&event, "boot");
    sim_event_add_int(&event, "boot", board.boot);
    sim_event_add_str(&event, "cause", sim_reset_kind_name(board.cause));
    sim_event_add_word(&event, "saved_word", board.noinit[0]);
    sim_event_emit(&event);
}

// Leaves the host program; the lock keeps a reset and a power-off from racing.
void leave_board(const char *event_name, const char *key, const char *value) {
    sim_board_check_stack();
    pthread_mutex_lock(&power_mutex);
    sim_control_freeze(&board.control);
    // Neither exec nor _exit writes out buffered stdio text, so it would be lost without this.
    fflush(nullptr);
    sim_event_t event;
    sim_event_begin(&event, event_name);
    if (key != nullptr) {
        sim_event_add_str(&event, key, value);
    }
    sim_event_emit(&event);
}

} // namespace

const char *sim_reset_kind_name(sim_reset_kind_t kind) {
    return kind <= SIM_RESET_POWER ? reset_kind_names[kind] : "?";
}

// Writes *kind only when the name matches, so a caller's default survives a failure.
bool sim_reset_kind_parse(const char *name, sim_reset_kind_t *kind) {
    for (int i = 0; i <= SIM_RESET_POWER; i++) {
        if (strcmp(name, reset_kind_names[i]) == 0) {
            *kind = (sim_reset_kind_t)i;
            return true;
        }
    }
    return false;
}

int sim_board_boot_count(void) { return board.boot; }

void sim_board_check_stack(void) {
    static size_t reported = 0;
    const k_thread *main_thread = sim_kernel_main_thread();
    size_t overrun = main_thread != nullptr ? sim_thread_stack_overrun(main_thread) : 0;
    // Only growth is reported: overruns of 16, 16 and then 40 bytes give two reports. Before the
    // main thread exists the overrun counts as 0.
    if (overrun <= reported) {
        return;
    }
    reported = overrun;
    printk("main thread stack overrun: %u bytes\n", (unsigned)overrun);
    fprintf(stderr, "lodestone: the main thread ran %u bytes past the end of its stack: on the board "
            "this would have crashed\n", (unsigned)overrun);
    sim_event_t event;
    sim_event_begin(&event, "stack_overflow");
    sim_event_add_int(&event, "bytes", (int64_t)overrun);
    sim_event_emit(&event);
}

bool sim_board_button_pressed(void) {
    sim_pin_info_t info;
    sim_pin_info(button_pin, &info);
    return info.drive == SIM_PIN_LOW;
}

// Releasing stops driving the pin rather than driving it high, so its level is left to whatever
// pulls it.
void sim_board_set_button(bool pressed) { sim_pin_drive(button_pin, pressed ? SIM_PIN_LOW : SIM_PIN_FREE); }

void sim_board_set_default_events_path(const char *path) { default_events_path = path; }

void sim_board_reset(sim_reset_kind_t kind) {
    // Comes first, because it takes the lock and logs the event before the state for the next boot
    // is changed.
    leave_board("reset", "kind", sim_reset_kind_name(kind));
    board.boot++;
    board.cause = kind;
    board.time_base = sim_board_time();
    // The boot number has already gone up, so the new RAM content differs from what the last
    // power-up drew.
    if (kind == SIM_RESET_POWER) {
        fill_noinit_arbitrarily();
    } else {
        // Taken from the live RAM, so what the firmware or the saved-word command wrote reaches
        // the next boot.
        memcpy(board.noinit, sim_noinit_ram(), sizeof board.noinit);
    }
    reexecute();
}

void sim_board_power_off(int exit_status) {
    leave_board("power_off", nullptr, nullptr);
    // Ends the process at once, without exit handlers or static destructors, which could pull
    // state from under threads that are still running.
    _exit(exit_status);
}

int sim_board_main(int argc, char **argv, int (*firmware_main)(void)) {
    // Set before parsing, because print_usage reads the program's name from it and a reset reuses
    // the arguments.
    program_argv = argv;
    // A reader that went away (console, event log) must not end the board.
    signal(SIGPIPE, SIG_IGN);
    if (!parse_options(argc, argv)) {
        print_usage(stderr);
        return 2;
    }
    if (show_help) {
        print_usage(stdout);
        return 0;
    }
    collect_hooks();
    // Runs at each boot, before the board's state is known, whereas the power-up and resume stages
    // exclude each other.
    if (!run_hooks(&sim_board_hook_t::configure)) {
        return 2;
    }
    const char *resume = getenv(resume_variable);
    if (resume != nullptr) {
        if (!read_resume(resume)) {
            fprintf(stderr, "lodestone: cannot read %s\n", resume_variable);
            return 2;
        }
        unsetenv(resume_variable);
        if (!resume_hooks(resume)) {
            return 2;
        }
    } else if (!power_up() || !run_hooks(&sim_board_hook_t::power_up)) {
        return 2;
    } else {
        // --button acts at the first start only; a resumed boot does not come through here.
        sim_board_set_button(button_held);
    }
    memcpy(sim_noinit_ram(), board.noinit, sizeof board.noinit);
    sim_hwinfo_set_reset_cause(reset_kind_causes[board.cause]);
    // Mixing in the boot number gives each boot its own random sequence, still repeatable for a
    // given seed.
    sim_random_seed(mix(seed ^ (uint64_t)board.boot));
    sim_log_set_fd(board.oslog_fd);
    sim_event_log_set_fd(board.events_fd);
    sim_event_log_set_time_base(board.time_base);
    sim_clock_configure(clock_mode, 0);
    sim_set_reboot_handler(reboot_requested);
    // The board runs from here on: a manual advance or a settle asked for on the control
    // channel before the main thread exists must wait for it, not jump past its boot. The
    // count passes to the main thread when this one waits for it to end.
    sim_thread_attach();
    if (board.give_up_ns != 0) {
        sim_start_host_thread(watchdog_main, nullptr);
    }
    // A weak function that was not linked in has a null address, so the test skips it.
    if (sim_flash_start != nullptr) {
        sim_flash_start();
    }
    for (int i = 0; i < hook_count; i++) {
        if (hooks[i]->start != nullptr) {
            hooks[i]->start();
        }
    }
    // Logged before the control channel starts, so that the event of a command cannot come ahead
    // of the boot it belongs to.
    log_boot();
    if (sim_console_start != nullptr) {
        sim_console_start();
    }
    sim_control_start(&board.control);
    sim_kernel_config config = {board_main_stack_bytes, 0};
    int status = sim_kernel_run(&config, firmware_main);
    // Reached only if the firmware's entry returns; its result becomes the exit status.
    sim_board_power_off(status);
}
