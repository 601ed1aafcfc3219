// Bytes as hex text, for the event log, the bus commands and the parts' answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "0a1b2c": at most max bytes of them.
std::string sim_hex(const uint8_t *bytes, size_t length, size_t max = SIZE_MAX);
// "0a1b2c", "0a 1b 2c" or "0a:1b"; false when the text is not whole bytes of hex digits.
bool sim_parse_hex(const char *text, std::string *bytes);
