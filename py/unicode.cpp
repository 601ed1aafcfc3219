// UTF-8 walking and the encoding check.

#include "py/unicode.h"

// Walks, counts and checks UTF-8 by looking at the top bits of each byte: a lead byte gives the
// length and continuation bytes carry six bits each. The walkers trust their input, and
// unicode_encoding_check is the test to run before them.
unichar utf8_get_char(const uint8_t *p) {
    unichar c = *p++;
    if (c < 0x80) {
        return c;
    }
    // Drop the lead byte's length marker: the one-bits and the zero after them.
    unichar mask = 0x40;
    while ((c & mask) && mask > 1) {
        mask >>= 1;
    }
    // For E2 82 AC the mask stops at 0x10, which leaves 2 from the lead byte; the two continuation
    // bytes then make it 0x20AC.
    c &= mask - 1;
    while (utf8_is_continuation(*p)) {
        c = (c << 6) | (*p++ & 0x3f);
    }
    return c;
}

const uint8_t *utf8_next_char(const uint8_t *p) {
    ++p;
    while (utf8_is_continuation(*p)) {
        ++p;
    }
    return p;
}

size_t utf8_ptr_to_index(const uint8_t *start, const uint8_t *p) {
    return utf8_charlen(start, (size_t)(p - start));
}

size_t utf8_charlen(const uint8_t *p, size_t n) {
    size_t count = 0;
    for (const uint8_t *top = p + n; p < top; ++p) {
        // Each character has exactly one byte that is not a continuation byte.
        count += !utf8_is_continuation(*p);
    }
    return count;
}

size_t utf8_sequence_length(uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    size_t n = 1;
    // For 0xE2 the bits 0x40 and 0x20 are set, giving 3.
    for (uint8_t bit = 0x40; (lead & bit) && bit != 0; bit >>= 1) {
        ++n;
    }
    return n;
}

bool unicode_encoding_check(int encoding, const uint8_t *bytes, size_t n) {
    if (encoding == KT_ENCODING_ASCII) {
        for (size_t i = 0; i < n; ++i) {
            if (bytes[i] >= 0x80) {
                return false;
            }
        }
        return true;
    }
    size_t pending = 0; // continuation bytes the open sequence still needs
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        if (pending != 0) {
            if (!utf8_is_continuation(b)) {
                return false;
            }
            --pending;
        } else if (b < 0x80) {
            continue;
        } else if (b < 0xc0) {
            return false;
        } else if (b < 0xe0) {
            pending = 1;
        } else if (b < 0xf0) {
            pending = 2;
        } else if (b < 0xf8) {
            pending = 3;
        } else {
            return false;
        }
    }
    // Text that ends inside a sequence is refused.
    return pending == 0;
}
