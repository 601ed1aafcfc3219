// The event log.

#include "ports/zephyr/sim/event_log.h"

#include <pthread.h>

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lib/rtos/sim_clock.h"
#include "lib/rtos/sim_host.h"

namespace {

// Builds one JSON object in the caller's fixed buffer and writes it as a line to a settable
// descriptor. Begin must come first, as it resets the buffer and adds the time and name; each add
// call then appends a key and value, and emit closes the object and writes it. A piece that would
// eat into the room kept for the closing sets the overflow flag, which drops its field and the
// later ones. Descriptor and time base are atomics, and a mutex keeps lines from mixing.
std::atomic<int> log_fd{-1};
std::atomic<k_ticks_t> time_base{0};
pthread_mutex_t write_mutex = PTHREAD_MUTEX_INITIALIZER;
// Room kept for the closing of the line.
constexpr size_t closing_room = 24;

// Appends the whole piece or nothing. The flag sticks, so a short piece cannot slip in after a
// longer one was refused.
void append_raw(sim_event_t *event, const char *text, size_t length) {
    if (event->overflow || event->length + length + closing_room > sizeof event->text) {
        event->overflow = true;
        return;
    }
    for (size_t i = 0; i < length; i++) {
        event->text[event->length++] = text[i];
    }
}

void append_format(sim_event_t *event, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void append_format(sim_event_t *event, const char *fmt, ...) {
    char piece[96];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(piece, sizeof piece, fmt, args);
    va_end(args);
    if (n > 0) {
        // vsnprintf returns the length it wanted, not what it stored, so a longer result is cut to
        // the 95 characters that are in piece.
        append_raw(event, piece, (size_t)n < sizeof piece ? (size_t)n : sizeof piece - 1);
    }
}

// Length of the well-formed UTF-8 sequence at s (at most the n bytes left), or 0.
size_t utf8_sequence(const unsigned char *s, size_t n) {
    unsigned char c = s[0];
    size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (length == 0 || length > n) {
        return 0;
    }
    for (size_t i = 1; i < length; i++) {
        if ((s[i] & 0xc0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD, so every line stays valid JSON.
void append_string(sim_event_t *event, const char *value) {
    append_raw(event, "\"", 1);
    const unsigned char *s = (const unsigned char *)value;
    size_t left = 0;
    while (s[left] != 0) {
        left++;
    }
    while (left > 0) {
        unsigned char c = *s;
        if (c == '"' || c == '\\') {
            char escaped[2] = {'\\', (char)c};
            append_raw(event, escaped, 2);
        } else if (c < 0x20 || c == 0x7f) {
            append_format(event, "\\u%04x", c);
        } else if (c < 0x80) {
            append_raw(event, (const char *)s, 1);
        } else if (size_t n = utf8_sequence(s, left)) {
            append_raw(event, (const char *)s, n);
            // Skips all but the last byte of the sequence; the common step below takes that one.
            s += n - 1;
            left -= n - 1;
        } else {
            // Replaces a single byte, and decoding resumes at the very next one.
            append_raw(event, "\\ufffd", 6);
        }
        s++;
        left--;
    }
    append_raw(event, "\"", 1);
}

// The comma can be unconditional because begin has already put the time in as the first member.
void append_key(sim_event_t *event, const char *key) {
    append_raw(event, ",", 1);
    append_string(event, key);
    append_raw(event, ":", 1);
}

// A field that does not fit is left out whole, and so is every later one.
void drop_partial_field(sim_event_t *event, size_t mark) {
    // Going back to the mark removes a key whose value did not fit, so the text still ends after a
    // complete field.
    if (event->overflow) {
        event->length = mark;
    }
}

} // namespace

k_ticks_t sim_board_time(void) { return time_base.load() + sim_clock_peek(); }

k_ticks_t sim_board_time_at(k_ticks_t uptime) { return time_base.load() + uptime; }

void sim_event_begin(sim_event_t *event, const char *name) {
    event->length = 0;
    event->overflow = false;
    k_ticks_t t = sim_board_time();
    // Ticks are tenths of a millisecond: 12345 is written as 1234.5. The stamp is taken here and
    // not when the line is written, so lines from several threads need not be in time order.
    append_format(event, "{\"t\":%" PRId64 ".%d", (int64_t)(t / 10), (int)(t % 10));
    append_key(event, "event");
    append_string(event, name);
}

// A null value is logged as an empty string.
void sim_event_add_str(sim_event_t *event, const char *key, const char *value) {
    size_t mark = event->length;
    append_key(event, key);
    append_string(event, value != nullptr ? value : "");
    drop_partial_field(event, mark);
}

void sim_event_add_int(sim_event_t *event, const char *key, int64_t value) {
    size_t mark = event->length;
    append_key(event, key);
    append_format(event, "%" PRId64, value);
    drop_partial_field(event, mark);
}

void sim_event_add_bool(sim_event_t *event, const char *key, bool value) {
    size_t mark = event->length;
    append_key(event, key);
    append_raw(event, value ? "true" : "false", value ? 4 : 5);
    drop_partial_field(event, mark);
}

void sim_event_add_word(sim_event_t *event, const char *key, uint32_t value) {
    char text[12];
    snprintf(text, sizeof text, "0x%08" PRIx32, value);
    sim_event_add_str(event, key, text);
}

void sim_event_add_json(sim_event_t *event, const char *key, const char *json) {
    size_t mark = event->length;
    append_key(event, key);
    append_raw(event, json, strlen(json));
    drop_partial_field(event, mark);
}

void sim_event_emit(sim_event_t *event) {
    // Read once, so that the test and the write use the same descriptor even if it is changed
    // meanwhile.
    int fd = log_fd.load();
    if (fd < 0) {
        return;
    }
    // The room kept at the end always fits the closing.
    const char *closing = event->overflow ? ",\"truncated\":true}\n" : "}\n";
    // The longer closing is 19 bytes, within the 24 kept free. It goes into the event's own
    // buffer, so the event needs a new begin before it is used again.
    for (const char *c = closing; *c; c++) {
        event->text[event->length++] = *c;
    }
    pthread_mutex_lock(&write_mutex);
    sim_write_all(fd, event->text, event->length);
    pthread_mutex_unlock(&write_mutex);
}

void sim_event_log_set_fd(int fd) { log_fd.store(fd); }
int sim_event_log_fd(void) { return log_fd.load(); }
void sim_event_log_set_time_base(k_ticks_t base) { time_base.store(base); }
