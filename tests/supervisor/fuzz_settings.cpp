// Fuzz target: arbitrary bytes as settings.toml. Every key the board reads, and one named by
// the input, is looked up into a buffer that fits and one that does not; a value found is read
// as every type. Any outcome but a crash, a hang or a length past the buffer is fine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "supervisor/shared/settings_scan.h"

namespace {

struct memory_file_t {
    const uint8_t *bytes;
    size_t size, pos;
};

int read_byte(void *data) {
    memory_file_t *f = (memory_file_t *)data;
    return f->pos < f->size ? f->bytes[f->pos++] : 0;
}
bool at_end(void *data) { return ((memory_file_t *)data)->pos >= ((memory_file_t *)data)->size; }
void seek_end(void *data) { ((memory_file_t *)data)->pos = ((memory_file_t *)data)->size; }

void look_up(const uint8_t *data, size_t size, const char *key, size_t capacity) {
    memory_file_t f = {data, size, 0};
    settings_source_t source = {&f, read_byte, at_end, seek_end};
    char buffer[SETTINGS_FLOAT_BUFFER * 4 + 1];
    settings_collector_t out = {nullptr, buffer, capacity, 0};
    bool quoted = false;
    if (settings_scan(&source, key, &out, &quoted) != SETTINGS_OK || out.length > capacity) return;
    buffer[out.length] = '\0';
    settings_typed_t typed;
    settings_parse_typed(buffer, out.length, quoted, &typed);
    bool b;
    kt_int_t i;
    kt_float_t x;
    settings_parse_bool(buffer, out.length, &b);
    settings_parse_int(buffer, out.length, &i);
    settings_parse_float(buffer, out.length, &x);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const char *const keys[] = {"LODESTONE_PYSTACK_SIZE", "LODESTONE_HEAP_START_SIZE", "LODESTONE_SAFE_MODE_DELAY",
                                       "LODESTONE_TERMINAL_FONT", "LODESTONE_TERMINAL_SCALE", "a", "key"};
    // The first line's key (up to '=' or a space) is looked up too, so mutations reach any name.
    char own[64];
    size_t n = 0;
    while (n < size && n < sizeof own - 1 && data[n] != '=' && data[n] != ' ' && data[n] != '\n') {
        own[n] = (char)data[n];
        n++;
    }
    own[n] = '\0';
    for (size_t capacity : {size_t(4), sizeof(char[SETTINGS_FLOAT_BUFFER * 4])}) {
        for (const char *key : keys) look_up(data, size, key, capacity);
        if (n > 0 && !std::memchr(own, 0, n)) look_up(data, size, own, capacity);
    }
    return 0;
}
