// The bus logs' value change dumps.

#include "ports/zephyr/sim/bus_vcd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/rtos/sim_host.h"

// Writes a value change dump as text, straight to a file descriptor. Signals are added first, then
// the file is opened and the header written; after that, set and idle_until append changes and
// times. A signal's number is its index in both signals_ and levels_. Around a reset, carry and
// resume hand over the descriptor, last time and levels. These methods do not take the mutex
// themselves, so drawing threads must hold it.
int sim_bus_vcd_t::add_signal(const std::string &scope, const std::string &name, int initial) {
    signals_.push_back(signal_t{scope, name});
    levels_.push_back((uint8_t)(initial ? 1 : 0));
    return (int)signals_.size() - 1;
}

// Uses the 94 printable characters from "!" to "~": signal 0 is "!", 93 is "~", and 94 takes a
// second character, giving "!" followed by a double quote.
std::string sim_bus_vcd_t::identifier(int signal) const {
    std::string id(1, (char)(33 + signal % 94));
    if (signal >= 94) {
        id += (char)(33 + signal / 94);
    }
    return id;
}

void sim_bus_vcd_t::write_text(const std::string &text) { sim_write_all(fd_, text.data(), text.size()); }

bool sim_bus_vcd_t::open(const char *path) {
    // Truncation empties an existing file, so a resumed log must not pass through here.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        fprintf(stderr, "lodestone: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    return true;
}

void sim_bus_vcd_t::write_header(const char *title, const char *timescale) {
    std::string header = std::string("$comment Lodestone simulated board: ") + title + " $end\n$timescale " +
                         timescale + " $end\n";
    std::string scope;
    for (size_t i = 0; i < signals_.size(); i++) {
        // A scope opens whenever it differs from the previous signal's, so signals of one scope
        // should be added one after another.
        if (signals_[i].scope != scope) {
            header += (scope.empty() ? "" : "$upscope $end\n") + std::string("$scope module ") + signals_[i].scope +
                      " $end\n";
            scope = signals_[i].scope;
        }
        header += "$var wire 1 " + identifier((int)i) + " " + signals_[i].name + " $end\n";
    }
    header += (scope.empty() ? "" : "$upscope $end\n") + std::string("$enddefinitions $end\n#0\n$dumpvars\n");
    for (size_t i = 0; i < signals_.size(); i++) {
        header += std::to_string(levels_[i]) + identifier((int)i) + "\n";
    }
    header += "$end\n";
    write_text(header);
    last_time_ = 0;
}

void sim_bus_vcd_t::set(int signal, int level, int64_t time) {
    if (fd_ < 0 || levels_[signal] == (level ? 1 : 0)) {
        return;
    }
    levels_[signal] = (uint8_t)(level ? 1 : 0);
    char text[48];
    int n = 0;
    // With the last time at 100, a change at 90 is written without a time line and so counts at
    // 100; one at 120 writes "#120" first.
    if (time > last_time_) {
        n = snprintf(text, sizeof text, "#%" PRId64 "\n", time);
        last_time_ = time;
    }
    std::string id = identifier(signal);
    snprintf(text + n, sizeof text - (size_t)n, "%d%s\n", levels_[signal], id.c_str());
    write_text(text);
}

void sim_bus_vcd_t::idle_until(int64_t time) {
    if (fd_ < 0 || time <= last_time_) {
        return;
    }
    char text[24];
    snprintf(text, sizeof text, "#%" PRId64 "\n", time);
    last_time_ = time;
    write_text(text);
}

std::string sim_bus_vcd_t::carry() {
    if (fd_ < 0) {
        return "-";
    }
    // Clears close-on-exec so the descriptor survives the program re-executing itself. The text
    // reads like "5/1200/101".
    fcntl(fd_, F_SETFD, 0);
    std::string text = std::to_string(fd_) + "/" + std::to_string(last_time_) + "/";
    for (uint8_t level : levels_) {
        text += (char)('0' + level);
    }
    return text;
}

// Levels return by index, so the same signals must already be added in the same order. For "-" no
// number is parsed and the log stays closed.
void sim_bus_vcd_t::resume(const std::string &text) {
    char *end = nullptr;
    long fd = strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '/') {
        return;
    }
    last_time_ = strtoll(end + 1, &end, 10);
    if (*end == '/') {
        end++;
        for (size_t i = 0; i < levels_.size() && end[i] != 0; i++) {
            levels_[i] = (uint8_t)(end[i] == '1');
        }
    }
    fd_ = (int)fd;
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
}
