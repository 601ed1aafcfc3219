// Value change dumps for the bus logs (--i2c-log, --spi-log): signals declared up front, values
// written at times that only move forward, the file carried on across resets. Each log draws
// its transfers bit by bit from the board time they began at (or right after the previous
// drawing, when that is later), so logic-analyser software decodes them.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

class sim_bus_vcd_t {
public:
    // Before open: a signal in a scope with its level at power-up; returns its number.
    int add_signal(const std::string &scope, const std::string &name, int initial);
    // At power-up: creates the file. False (with a message on standard error) when it cannot.
    bool open(const char *path);
    // Then, once the signals are declared, the header.
    void write_header(const char *title, const char *timescale);
    bool is_open() const { return fd_ >= 0; }
    // Sets a signal at a time, clamped to be no earlier than the last time written.
    void set(int signal, int level, int64_t time);
    int level(int signal) const { return levels_[signal]; }
    // Marks the lines idle up to a time: decoders see the last edge of a drawing end.
    void idle_until(int64_t time);
    // The last time written.
    int64_t now() const { return last_time_; }
    // A reset carries "FD/LAST_TIME/LEVELS"; resume takes it back ("-" when closed).
    std::string carry();
    void resume(const std::string &text);
    // Transfers from different threads draw one at a time.
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    void write_text(const std::string &text);
    std::string identifier(int signal) const;
    struct signal_t {
        std::string scope, name;
    };
    std::vector<signal_t> signals_;
    std::vector<uint8_t> levels_;
    int fd_ = -1;
    int64_t last_time_ = -1;
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};
