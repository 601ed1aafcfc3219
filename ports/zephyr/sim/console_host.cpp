// The host side of the simulated board's console: option, terminal modes, the reader thread,
// the escape commands of the user's terminal and the window title the board writes.

#include "ports/zephyr/sim/console_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/sim_host.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/event_log.h"
#include "ports/zephyr/sim/host_pty.h"

namespace {

// What the host program's first boot opened, for the boots after a reset.
constexpr const char *carry_variable = "LODESTONE_SIM_CONSOLE";
constexpr int button_hold_ms = 1500;

const char *pty_link = nullptr; // --console pty:LINK
int input_fd = STDIN_FILENO;
int output_fd = STDOUT_FILENO;
bool on_pty = false;
bool on_terminal = false; // the user's terminal, in raw mode: the escape key works
std::atomic<bool> input_ended{false};

bool apply_console(const char *value) {
    if (strcmp(value, "stdio") == 0) {
        pty_link = nullptr;
        return true;
    }
    if (strncmp(value, "pty:", 4) == 0 && value[4] != 0) {
        pty_link = value + 4;
        return true;
    }
    return false;
}

SIM_OPTION_DEFINE(option_console, "--console", "stdio|pty:LINK", apply_console,
                  "the console: this terminal (raw; Ctrl-] q quits) or pipes, or a pseudo-terminal linked at LINK");

void sleep_ms(int ms) {
    timespec nap = {ms / 1000, (long)(ms % 1000) * 1000000};
    nanosleep(&nap, nullptr);
}

bool open_pty(void) {
    int master = sim_pty_open(pty_link);
    if (master < 0) {
        return false;
    }
    input_fd = output_fd = master;
    on_pty = true;
    sim_restore_at_exit(nullptr, pty_link);
    char carry[32];
    snprintf(carry, sizeof carry, "pty:%d", master);
    setenv(carry_variable, carry, 1);
    return true;
}

void open_stdio(void) {
    termios saved;
    if (isatty(input_fd) && tcgetattr(input_fd, &saved) == 0) {
        sim_restore_at_exit(&saved, nullptr);
        sim_make_raw(input_fd);
        on_terminal = true;
    }
    setenv(carry_variable, on_terminal ? "terminal" : "stdio", 1);
}

// A reset re-executed the host program: the console is open already.
bool take_over(const char *carried) {
    int fd;
    if (sscanf(carried, "pty:%d", &fd) == 1) {
        input_fd = output_fd = fd;
        on_pty = true;
        return true;
    }
    on_terminal = strcmp(carried, "terminal") == 0;
    return on_terminal || strcmp(carried, "stdio") == 0;
}

// The key after the escape byte. Quitting is a power-off: what the board has not written
// back is lost, as when its cable is pulled.
void run_escape_command(uint8_t key) {
    switch (key) {
        case 'q':
            sim_board_power_off(0);
        case 'r':
            sim_board_reset(SIM_RESET_PIN);
        case 'p':
            sim_board_reset(SIM_RESET_POWER);
        case 'b':
            sim_board_set_button(true);
            sleep_ms(button_hold_ms);
            sim_board_set_button(false);
            break;
        default:
            break;
    }
}

// Takes the escape commands out of what the user typed; returns the bytes left.
size_t filter_escapes(uint8_t *bytes, size_t length, bool *escape_pending) {
    size_t kept = 0;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = bytes[i];
        if (*escape_pending) {
            *escape_pending = false;
            if (c == SIM_CONSOLE_ESCAPE) {
                bytes[kept++] = c; // typed twice: the byte itself
            } else {
                run_escape_command(c);
            }
        } else if (c == SIM_CONSOLE_ESCAPE) {
            *escape_pending = true;
        } else {
            bytes[kept++] = c;
        }
    }
    return kept;
}

// What was read and not yet taken by the board. Input is read ahead of the board, so that the
// escape keys work whatever the board does (before its console exists, while it runs a program
// that reads nothing); a pipe is read ahead this far at most.
constexpr size_t pending_max = 64 * 1024;
uint8_t pending[pending_max];
size_t pending_start = 0;
size_t pending_end = 0;

// Hands the board what it takes now. While its queue is full the rest waits, except that the
// interrupt character is let through at once (the receive path then drops the queue).
void deliver_pending(void) {
    const uint8_t *bytes = pending + pending_start;
    size_t length = pending_end - pending_start;
    size_t taken = sim_console_board_receive(bytes, length);
    if (taken < length) {
        int armed = sim_console_board_interrupt_char();
        const void *at = armed >= 0 ? memchr(bytes + taken, armed, length - taken) : nullptr;
        if (at != nullptr) {
            taken = (size_t)((const uint8_t *)at - bytes);
            taken += sim_console_board_receive(bytes + taken, length - taken);
        }
    }
    pending_start += taken;
    if (pending_start == pending_end) {
        pending_start = pending_end = 0;
    }
}

// Reads what is there (or waits for it up to timeout_ms, -1 for ever) after the pending bytes;
// false once the input has ended.
bool read_more(int timeout_ms, bool *escape_pending) {
    if (pending_end == pending_max && pending_start > 0) {
        memmove(pending, pending + pending_start, pending_end - pending_start);
        pending_end -= pending_start;
        pending_start = 0;
    }
    if (pending_end == pending_max) {
        sleep_ms(1); // full: the board must take some first
        return true;
    }
    pollfd p = {input_fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) {
        return true;
    }
    ssize_t n = (p.revents & POLLIN) ? read(input_fd, pending + pending_end, pending_max - pending_end) : 0;
    if (n < 0 && errno == EINTR) {
        return true;
    }
    if (n <= 0 && on_pty) {
        sleep_ms(20); // nobody holds the other end open yet
        return true;
    }
    if (n <= 0) {
        return false;
    }
    pending_end += on_terminal ? filter_escapes(pending + pending_end, (size_t)n, escape_pending) : (size_t)n;
    return true;
}

void *reader_main(void *) {
    bool escape_pending = false;
    bool more = true;
    while (more || pending_end > pending_start) {
        if (pending_end > pending_start) {
            deliver_pending();
        }
        bool waiting = pending_end > pending_start;
        if (more) {
            // With bytes the board has not taken, look again soon.
            more = read_more(waiting ? 1 : -1, &escape_pending);
        } else if (waiting) {
            sleep_ms(1);
        }
    }
    input_ended.store(true);
    sim_console_board_receive(nullptr, 0); // wakes the board to notice
    return nullptr;
}

// The window-title sequence the status bar writes, logged as an event.
struct title_parser_t {
    int state; // 0 text, 1 ESC, 2 ESC ], 3 ESC ] 0, 4 in the title, 5 ESC in the title
    char text[512];
    size_t length;
};
title_parser_t title;

// Out of line: its event buffer must not weigh on every console write, which runs on the
// board's stack, however deep the program is.
__attribute__((noinline)) void emit_title(void) {
    title.text[title.length] = 0;
    sim_event_t event;
    sim_event_begin(&event, "title");
    sim_event_add_str(&event, "text", title.text);
    sim_event_emit(&event);
}

void title_add(char c) {
    if (title.length + 1 < sizeof title.text) {
        title.text[title.length++] = c;
    }
}

void parse_title(const char *text, size_t length) {
    static const char opening[] = "\x1b]0;";
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (title.state < 4) {
            title.state = c == opening[title.state] ? title.state + 1 : (c == '\x1b' ? 1 : 0);
            title.length = 0;
        } else if (title.state == 4) {
            if (c == '\x1b') {
                title.state = 5;
            } else if (c == '\a') {
                emit_title();
                title.state = 0;
            } else {
                title_add(c);
            }
        } else {
            if (c == '\\') {
                emit_title();
                title.state = 0;
            } else {
                title_add('\x1b');
                title_add(c);
                title.state = 4;
            }
        }
    }
}

// A pseudo-terminal that nobody holds open would fill and stop the board: output is dropped.
bool nobody_listens(void) {
    if (!on_pty) {
        return false;
    }
    pollfd p = {output_fd, POLLOUT, 0};
    return poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) != 0;
}

} // namespace

void sim_console_start(void) {
    const char *carried = getenv(carry_variable);
    if (sim_board_boot_count() > 1 && carried != nullptr && take_over(carried)) {
        // the console outlived the reset
    } else if (pty_link != nullptr) {
        if (!open_pty()) {
            sim_board_power_off(2);
        }
    } else {
        open_stdio();
    }
    sim_start_host_thread(reader_main, nullptr);
}

void sim_console_write(const char *text, size_t length) {
    parse_title(text, length);
    if (!nobody_listens()) {
        sim_write_all(output_fd, text, length);
    }
}

bool sim_console_input_ended(void) { return input_ended.load(); }
