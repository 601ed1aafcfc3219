// The simulated board's event log: one JSON object per line, stamped with the board time in
// milliseconds ("t"), which runs on across resets. Events are built in a fixed buffer, so they
// can be logged from any context and from frames an exception may cross.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/timeout.h"

struct sim_event_t {
    char text[1024];
    size_t length;
    bool overflow;
};

void sim_event_begin(sim_event_t *event, const char *name);
void sim_event_add_str(sim_event_t *event, const char *key, const char *value);
void sim_event_add_int(sim_event_t *event, const char *key, int64_t value);
void sim_event_add_bool(sim_event_t *event, const char *key, bool value);
// A 32-bit word as a "0x%08x" string.
void sim_event_add_word(sim_event_t *event, const char *key, uint32_t value);
// A value already in JSON (an array or object the caller built and knows to be valid).
void sim_event_add_json(sim_event_t *event, const char *key, const char *json);
// Writes the line; an event too large for the buffer is written with "truncated": true.
void sim_event_emit(sim_event_t *event);

// Where the log goes (-1: nowhere), and the board time at which this boot's uptime began.
void sim_event_log_set_fd(int fd);
int sim_event_log_fd(void);
void sim_event_log_set_time_base(k_ticks_t base);
// Board time: the time base plus the uptime.
k_ticks_t sim_board_time(void);
// The board time at an uptime of this boot.
k_ticks_t sim_board_time_at(k_ticks_t uptime);
