// The base prefix of integer literals ("0x", "0o", "0b"), shared by the lexer's numbers and int().
#pragma once

#include <cstddef>

// For a requested base of 0 (from the prefix) or 2-36: sets *base to the base the digits are
// read in and returns the number of prefix characters to skip. "0x", "0o" and "0b" (either
// case) select 16, 8 and 2 unless another non-zero base was asked for. With base 0, a literal
// that starts with '0' and no such prefix gets the pseudo-base 1, in which only zeros are
// digits (decimal literals have no leading zeros); otherwise base 0 becomes 10.
size_t kt_parse_num_base(const char *str, size_t len, int *base);
