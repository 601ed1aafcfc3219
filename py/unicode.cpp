// UTF-8 walking and the encoding check.

#include "py/unicode.h"

// For E2 82 AC the mask stops at 0x10, the lead byte leaves 2, and the two following bytes give
// 0x82 and then 0x20AC.
unichar utf8_get_char(const uint8_t *p) {
    unichar c = *p++;
    if (c < 0x80) {
        return c;
    }
    // Drop the lead byte's length marker: the one-bits and the zero after them.
    unichar mask = 0x40;
    // The bound on mask ends the loop for a lead byte of 0xFF, which has no zero bit to stop at.
    while ((c & mask) && mask > 1) {
        mask >>= 1;
    }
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

// Counts the bytes that are not continuation bytes, so a sequence cut off at the end still counts
// as one.
size_t utf8_charlen(const uint8_t *p, size_t n) {
    size_t count = 0;
    for (const uint8_t *top = p + n; p < top; ++p) {
        count += !utf8_is_continuation(*p);
    }
    return count;
}

size_t utf8_sequence_length(uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    size_t n = 1;
    for (uint8_t bit = 0x40; (lead & bit) && bit != 0; bit >>= 1) {
        ++n;
    }
    return n;
}

namespace {

// The length of the sequence a lead byte opens and the range its second byte must lie in; 0 for
// a byte that cannot start one.
size_t utf8_lead(uint8_t b, uint8_t *low, uint8_t *high) {
    *low = 0x80;
    *high = 0xbf;
    // 0xC0 and 0xC1 are left out because they could only open overlong forms of values below 0x80.
    if (b >= 0xc2 && b <= 0xdf) {
        return 2;
    }
    // After E0 a second byte below 0xA0 would be overlong; after ED one above 0x9F would encode a
    // surrogate.
    if (b >= 0xe0 && b <= 0xef) {
        *low = b == 0xe0 ? 0xa0 : 0x80;
        *high = b == 0xed ? 0x9f : 0xbf;
        return 3;
    }
    // F0 needs at least 0x90 to avoid an overlong form, and F4 8F BF BF is U+10FFFF, the last code
    // point.
    if (b >= 0xf0 && b <= 0xf4) {
        *low = b == 0xf0 ? 0x90 : 0x80;
        *high = b == 0xf4 ? 0x8f : 0xbf;
        return 4;
    }
    return 0;
}

} // namespace

// *fault is written at each byte above 0x7F, even in valid text, so it means something only when
// the result is true.
bool unicode_find_fault(int encoding, const uint8_t *bytes, size_t n, unicode_fault_t *fault) {
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] < 0x80) {
            continue;
        }
        *fault = {i, i + 1, "ordinal not in range(128)"};
        if (encoding == KT_ENCODING_ASCII) {
            return true;
        }
        uint8_t low, high;
        size_t len = utf8_lead(bytes[i], &low, &high);
        if (len == 0) {
            fault->reason = "invalid start byte";
            return true;
        }
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= n) {
                *fault = {i, n, "unexpected end of data"};
                return true;
            }
            // The end excludes the offending byte: E2 28 reports just the E2, since 28 may be good
            // text itself.
            if (bytes[i + k] < low || bytes[i + k] > high) {
                *fault = {i, i + k, "invalid continuation byte"};
                return true;
            }
            // Only the second byte has a narrowed range; later ones take any continuation value.
            low = 0x80;
            high = 0xbf;
        }
        // The loop's own ++i steps over the last byte of the sequence.
        i += len - 1;
    }
    return false;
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
    // Text that ends inside a sequence fails here.
    return pending == 0;
}
