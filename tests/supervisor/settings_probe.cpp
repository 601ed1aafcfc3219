// Reads keys from a settings file the way the firmware does and prints what it finds, one JSON
// object per key, for comparison with other TOML readers.
//   settings_probe FILE KEY...

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "supervisor/shared/settings_scan.h"

namespace {

// Loads a settings file into memory whole and runs the scanner over it once for each key on the
// command line, then hands the text it finds to the typed reader. memory_file_t and the callbacks
// after it form the byte source that the scanner pulls from. Each probe starts on its own copy at
// position 0, so one lookup cannot move the next one's starting point.
struct memory_file_t {
    std::string bytes;
    size_t pos;
};

int read_byte(void *data) {
    memory_file_t *f = (memory_file_t *)data;
    // At the end this gives 0, the same as a real NUL byte; at_end tells the two apart. The cast
    // keeps bytes from 0x80 up from turning negative where char is signed.
    return f->pos < f->bytes.size() ? (uint8_t)f->bytes[f->pos++] : 0;
}
bool at_end(void *data) { return ((memory_file_t *)data)->pos >= ((memory_file_t *)data)->bytes.size(); }
void seek_end(void *data) { ((memory_file_t *)data)->pos = ((memory_file_t *)data)->bytes.size(); }

void print_hex(const char *text, size_t length) {
    for (size_t i = 0; i < length; i++) {
        printf("%02x", (uint8_t)text[i]);
    }
}

void probe(const std::string &file, const char *key) {
    memory_file_t f = {file, 0};
    settings_source_t source = {&f, read_byte, at_end, seek_end};
    static char buffer[65536];
    settings_collector_t out = {nullptr, buffer, sizeof buffer - 1, 0};
    bool quoted = false;
    settings_err_t err = settings_scan(&source, key, &out, &quoted);
    printf("{\"key\": \"%s\", \"err\": %d", key, (int)err);
    if (err == SETTINGS_OK) {
        buffer[out.length] = 0;
        printf(", \"text\": \"");
        // Hex, because a value may hold quotes, control characters or bytes that are not UTF-8,
        // which would break the JSON string.
        print_hex(buffer, out.length);
        printf("\"");
        settings_typed_t typed;
        // The text was found but has no typed reading, so "err" stays at the OK code and only the
        // kind says "bad".
        if (settings_parse_typed(buffer, out.length, quoted, &typed) != SETTINGS_OK) {
            printf(", \"kind\": \"bad\"");
        } else if (typed.kind == SETTINGS_KIND_STR) {
            printf(", \"kind\": \"str\"");
        } else if (typed.kind == SETTINGS_KIND_BOOL) {
            printf(", \"kind\": \"bool\", \"value\": %s", typed.b ? "true" : "false");
        } else if (typed.kind == SETTINGS_KIND_INT) {
            printf(", \"kind\": \"int\", \"value\": %ld", (long)typed.i);
        } else {
            uint32_t bits;
            // The bit pattern keeps NaN, the infinities and -0.0 exact, and JSON has no literal
            // for the first two. For example, 1.0 prints as 1065353216 (0x3f800000).
            memcpy(&bits, &typed.f, sizeof bits);
            printf(", \"kind\": \"float\", \"bits\": %u", bits);
        }
    }
    printf("}\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: settings_probe FILE KEY...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    for (int i = 2; i < argc; i++) {
        probe(contents.str(), argv[i]);
    }
    return 0;
}
