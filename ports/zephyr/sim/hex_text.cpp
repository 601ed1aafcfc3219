// Hex text of bytes.

#include "ports/zephyr/sim/hex_text.h"

#include <cctype>

// Converts bytes to lowercase hex and back; the parser also takes uppercase digits and skips
// spaces and colons.
std::string sim_hex(const uint8_t *bytes, size_t length, size_t max) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length && i < max; i++) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool sim_parse_hex(const char *text, std::string *bytes) {
    bytes->clear();
    int high = -1;
    for (const char *c = text; *c; c++) {
        if (*c == ' ' || *c == ':') {
            continue;
        }
        if (!isxdigit((unsigned char)*c)) {
            return false;
        }
        int digit = isdigit((unsigned char)*c) ? *c - '0' : tolower((unsigned char)*c) - 'a' + 10;
        // high is -1 between pairs: for "1f" it becomes 1, then 1 << 4 | 15 stores 31.
        if (high < 0) {
            high = digit;
        } else {
            bytes->push_back((char)(high << 4 | digit));
            high = -1;
        }
    }
    // A leftover digit fails, though earlier bytes stay in the output; empty text succeeds.
    return high < 0;
}
