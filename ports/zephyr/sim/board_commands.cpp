// The control channel's commands for the board itself: button, resets, power, the clock, the
// saved word and device readiness.

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/device.h"
#include "lib/rtos/reboot.h"
#include "lib/rtos/sim_clock.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/control_channel.h"
#include "ports/zephyr/sim/event_log.h"

namespace {

// Serves the control channel's board commands, each as a function that takes the split command
// line, fills a reply and returns whether it succeeded. The table at the end ties each function to
// a name and a usage text, and help walks the registered commands to print those texts. Commands
// act straight on the simulation: pins, the clock, device readiness and the RAM that outlives a
// warm reset. Those that reset or switch off the board send their reply first, because the call
// that follows never returns. A malformed command ends in usage, whose false result the caller
// passes on as the failure.
bool usage(sim_reply_t *reply, const char *text) {
    sim_reply_printf(reply, "usage: %s", text);
    return false;
}

// Accepts a whole decimal number from 0 to limit and leaves *value alone otherwise. Text with no
// digits leaves end at text, and trailing characters leave *end nonzero. A number too big for 64
// bits comes back from strtoll as the largest value, which the limit check then refuses.
bool parse_count(const char *text, int64_t limit, int64_t *value) {
    char *end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (end == text || *end != 0 || v < 0 || v > limit) {
        return false;
    }
    *value = v;
    return true;
}

void print_board_time(sim_reply_t *reply, k_ticks_t t) {
    // Board time counts tenths of a millisecond, so 12345 ticks print as t=1234.5.
    sim_reply_printf(reply, "t=%" PRId64 ".%d", (int64_t)(t / 10), (int)(t % 10));
}

struct command_list {
    const sim_command_t *commands[64];
    size_t count;
};

void collect_command(const sim_command_t *command, void *arg) {
    command_list *list = (command_list *)arg;
    // Commands beyond the 64 the list can hold are left out of the help text.
    if (list->count < sizeof list->commands / sizeof list->commands[0]) {
        list->commands[list->count++] = command;
    }
}

int by_name(const void *a, const void *b) {
    // qsort passes pointers to the array's elements, which are pointers themselves, hence the
    // double indirection.
    return strcmp((*(const sim_command_t *const *)a)->name, (*(const sim_command_t *const *)b)->name);
}

bool run_help(int, char **, sim_reply_t *reply) {
    command_list list = {};
    sim_control_foreach(collect_command, &list);
    qsort(list.commands, list.count, sizeof list.commands[0], by_name);
    for (size_t i = 0; i < list.count; i++) {
        sim_reply_printf(reply, "%s%s", i ? "; " : "", list.commands[i]->usage);
    }
    return true;
}

bool run_ping(int, char **, sim_reply_t *reply) {
    sim_reply_printf(reply, "pong");
    return true;
}

bool run_button(int argc, char **argv, sim_reply_t *reply) {
    if (argc == 2 && (strcmp(argv[1], "press") == 0 || strcmp(argv[1], "release") == 0)) {
        bool pressed = strcmp(argv[1], "press") == 0;
        sim_board_set_button(pressed);
        sim_event_t event;
        sim_event_begin(&event, "button");
        sim_event_add_bool(&event, "pressed", pressed);
        sim_event_emit(&event);
        return true;
    }
    if (argc == 1) {
        sim_reply_printf(reply, "%s", sim_board_button_pressed() ? "pressed" : "released");
        return true;
    }
    return usage(reply, "button [press|release]");
}

bool run_reset(int argc, char **argv, sim_reply_t *reply) {
    sim_reset_kind_t kind = SIM_RESET_PIN;
    // The parse fills kind as a side effect, and without an argument kind stays at pin. The name
    // "power" parses too but is refused, since power-cycle is the command for that.
    if (argc > 2 || (argc == 2 && (!sim_reset_kind_parse(argv[1], &kind) || kind == SIM_RESET_POWER))) {
        return usage(reply, "reset [pin|software|watchdog|brownout]");
    }
    // The reply has to leave now: the reset replaces the whole process, so returning a reply the
    // usual way would never happen.
    sim_control_reply_now(true, reply);
    sim_board_reset(kind);
}

bool run_power_cycle(int argc, char **, sim_reply_t *reply) {
    if (argc != 1) {
        return usage(reply, "power-cycle");
    }
    sim_control_reply_now(true, reply);
    sim_board_reset(SIM_RESET_POWER);
}

bool run_power_off(int argc, char **, sim_reply_t *reply) {
    if (argc != 1) {
        return usage(reply, "power-off");
    }
    sim_control_reply_now(true, reply);
    sim_board_power_off(0);
}

// Waits until the board time reaches until (manual clock) and the board has settled.
bool advance_to(k_ticks_t until, sim_reply_t *reply) {
    k_ticks_t now = sim_board_time();
    sim_control_wait_begin(until);
    // A target already passed asks for an advance of 0, not a negative one: at time 500,
    // advance-to 300 only waits for the board to settle.
    sim_advance_result_t result = sim_clock_advance(until > now ? until - now : 0);
    // The wait is closed on each outcome, before the result is looked at, so the refusal below
    // cannot leave it open.
    sim_control_wait_end();
    if (result == SIM_ADVANCE_NOT_MANUAL) {
        sim_reply_printf(reply, "the clock is not manual");
        return false;
    }
    sim_reply_printf(reply, "%s ", result == SIM_ADVANCE_SETTLED ? "settled" : "busy");
    print_board_time(reply, sim_board_time());
    return true;
}

bool run_clock(int argc, char **argv, sim_reply_t *reply) {
    const char *const modes[] = {"real", "fast", "manual"};
    int64_t amount = 0;
    if (argc == 1) {
        sim_reply_printf(reply, "%s ", modes[sim_clock_mode()]);
        print_board_time(reply, sim_board_time());
        return true;
    }
    // Milliseconds, up to about 30 years of board time.
    constexpr int64_t limit = (int64_t)1 << 40;
    // Relative and in milliseconds, ten ticks each: advance 25 at tick 1000 waits for tick 1250.
    if (argc == 3 && strcmp(argv[1], "advance") == 0 && parse_count(argv[2], limit, &amount)) {
        return advance_to(sim_board_time() + amount * 10, reply);
    }
    // Absolute and in ticks, so the limit is ten times larger for the same span of board time.
    if (argc == 3 && strcmp(argv[1], "advance-to") == 0 && parse_count(argv[2], limit * 10, &amount)) {
        return advance_to(amount, reply);
    }
    if (argc == 2 && strcmp(argv[1], "settle") == 0) {
        sim_control_wait_begin(sim_board_time());
        bool settled = sim_clock_wait_settled(10000);
        sim_control_wait_end();
        sim_reply_printf(reply, "%s ", settled ? "settled" : "busy");
        print_board_time(reply, sim_board_time());
        return true;
    }
    return usage(reply, "clock [advance MS | advance-to TICKS | settle]");
}

bool run_saved_word(int argc, char **argv, sim_reply_t *reply) {
    // The debugger's view of the RAM word that survives a warm reset.
    if (argc == 1) {
        sim_reply_printf(reply, "0x%08" PRIx32, sim_noinit_ram()[0]);
        return true;
    }
    char *end = nullptr;
    // end stays null unless the command has the form "set WORD", so the next test catches a wrong
    // form before it reads argv[2]. Base 0 accepts decimal, 0x hexadecimal and octal with a
    // leading 0.
    unsigned long long word = argc == 3 && strcmp(argv[1], "set") == 0 ? strtoull(argv[2], &end, 0) : 0;
    if (end == nullptr || end == argv[2] || *end != 0 || word > UINT32_MAX) {
        return usage(reply, "saved-word [set WORD]");
    }
    // This changes the live RAM. A warm reset copies it into the next boot, while a power cycle
    // replaces it.
    sim_noinit_ram()[0] = (uint32_t)word;
    return true;
}

bool run_device(int argc, char **argv, sim_reply_t *reply) {
    // The name is looked up before the rest is checked, so an unknown device is reported as such
    // even when the third argument is wrong too.
    const device *dev = argc >= 2 ? device_get_binding(argv[1]) : nullptr;
    if (argc >= 2 && dev == nullptr) {
        sim_reply_printf(reply, "no device %s", argv[1]);
        return false;
    }
    if (argc == 2) {
        sim_reply_printf(reply, "%s", device_is_ready(dev) ? "ready" : "not-ready");
        return true;
    }
    if (argc == 3 && (strcmp(argv[2], "ready") == 0 || strcmp(argv[2], "not-ready") == 0)) {
        sim_device_set_ready(dev, strcmp(argv[2], "ready") == 0);
        return true;
    }
    return usage(reply, "device NAME [ready|not-ready]");
}

// The last text is what help prints. The run functions hold their own copies for error replies, so
// a change of syntax has to be made in both places.
SIM_COMMAND_DEFINE(command_help, "help", run_help, "help");
SIM_COMMAND_DEFINE(command_ping, "ping", run_ping, "ping");
SIM_COMMAND_DEFINE(command_button, "button", run_button, "button [press|release]");
SIM_COMMAND_DEFINE(command_reset, "reset", run_reset, "reset [pin|software|watchdog|brownout]");
SIM_COMMAND_DEFINE(command_power_cycle, "power-cycle", run_power_cycle, "power-cycle");
SIM_COMMAND_DEFINE(command_power_off, "power-off", run_power_off, "power-off");
SIM_COMMAND_DEFINE(command_clock, "clock", run_clock, "clock [advance MS | advance-to TICKS | settle]");
SIM_COMMAND_DEFINE(command_saved_word, "saved-word", run_saved_word, "saved-word [set WORD]");
SIM_COMMAND_DEFINE(command_device, "device", run_device, "device NAME [ready|not-ready]");

} // namespace
