/*
 * Picks the radix of an integer literal from at most its first two characters.
 */
#include "py/parsenumbase.h"

size_t kt_parse_num_base(const char *str, size_t len, int *base) {
    if (len >= 2 && str[0] == '0') {
        // ORing in 0x20 folds 'X' (0x58) onto 'x' (0x78).
        char c = char(str[1] | 0x20);
        int prefixed = c == 'x' ? 16 : c == 'o' ? 8 : c == 'b' ? 2 : 0;
        if (prefixed && (*base == 0 || *base == prefixed)) {
            *base = prefixed;
            return 2;
        }
        if (!prefixed && *base == 0) {
            *base = 1;
            return 0;
        }
    }
    if (*base == 0) *base = 10;
    return 0;
}
