// DEFLATE decoding over a whole input buffer into a growing output buffer. Huffman codes are
// decoded through a 9-bit lookup table, with a canonical walk for the rare longer codes. The
// input is read through a 64-bit bit buffer; bytes past the end read as zero and mark the
// stream truncated, which every symbol checks, so a cut stream cannot loop or run away.

#include "extmod/inflate.h"

#include <cstring>

#include "extmod/crc32.h"

namespace {

// Decodes in one forward pass over a single shared state: kt_inflate picks and checks the
// container header, raw_stream hands each block to its decoder, codes turns symbols into literals
// and copies, and the trailer is then compared with the output just written. The read position is
// split between in_pos and the unread bits in bitbuf, so code that indexes input bytes directly
// must run before the first bit is read or after align_to_byte. Errors return as status values
// through every level, and output written before an error stays counted in out->len.
constexpr int kMaxBits = 15;
// A longer table changes only speed and size, not results. Nine bits cover every code of a fixed
// block, whose lengths are 5 and 7 to 9.
constexpr int kFastBits = 9;
// Includes 286 and 287, which stand for no length but still occupy codes in the fixed block.
constexpr int kMaxLitLen = 288;
constexpr int kMaxDist = 32;

// count and symbol are enough to decode any code; fast repeats the codes of up to 9 bits. An entry
// fits 16 bits: symbol 256 with length 7 is stored as 256 * 16 + 7 = 4103. A real entry is never 0
// because its length is at least 1.
struct huffman_t {
    uint16_t count[kMaxBits + 1];  // codes of each length
    uint16_t symbol[kMaxLitLen];   // symbols in canonical order
    uint16_t fast[1 << kFastBits]; // (symbol << 4) | length by the next bits, 0: longer code
};

// The low bitcnt bits of bitbuf are the next bits of the stream, the earliest lowest, and the bits
// above them are zero, which refill's OR relies on. in_pos counts the bytes already loaded, so it
// runs up to 8 bytes ahead of decoding and can pass in_len.
struct state_t {
    const uint8_t *in;
    size_t in_len;
    size_t in_pos;
    uint64_t bitbuf;
    int bitcnt;
    kt_inflate_out_t *out;
    huffman_t lencode;
    huffman_t distcode;
};

// Leaves at least 57 bits. A byte shifted by 56 still just fits the 64-bit buffer, so 56 is the
// highest count at which another can be added.
void refill(state_t *s) {
    while (s->bitcnt <= 56) {
        uint64_t byte = 0;
        if (s->in_pos < s->in_len) {
            byte = s->in[s->in_pos];
        }
        // Counts the padding bytes too, since overrun needs them. With one input byte, a refill
        // from empty gives in_pos 8 and bitcnt 64; after 9 bits are dropped, 64 - 55 = 9 exceeds 8
        // and the overrun shows.
        s->in_pos++;
        s->bitbuf |= byte << s->bitcnt;
        s->bitcnt += 8;
    }
}

// True once the bits taken go past the end of the input (the zeros read ahead do not count).
bool overrun(const state_t *s) { return s->in_pos * 8 - (size_t)s->bitcnt > s->in_len * 8; }

uint32_t peek(state_t *s, int n) {
    if (s->bitcnt < n) {
        refill(s);
    }
    return (uint32_t)(s->bitbuf & ((1ull << n) - 1));
}

// Needs bitcnt >= n, which a preceding peek of at least n bits ensures; nothing is checked here.
void drop(state_t *s, int n) {
    s->bitbuf >>= n;
    s->bitcnt -= n;
}

// With n = 0 it returns 0 and takes nothing, so symbols without extra bits need no special case.
// It does not report the end of input: callers test overrun after one or more reads, before
// relying on the values.
uint32_t bits(state_t *s, int n) {
    uint32_t v = peek(s, n);
    drop(s, n);
    return v;
}

// Back to a byte boundary, returning the whole bytes still in the bit buffer to the input.
void align_to_byte(state_t *s) {
    // Bytes are loaded whole, so the bits beyond a multiple of 8 belong to the byte partly used.
    // With bitcnt 61, 5 bits are dropped and 7 bytes go back.
    drop(s, s->bitcnt & 7);
    s->in_pos -= (size_t)(s->bitcnt / 8);
    s->bitbuf = 0;
    s->bitcnt = 0;
}

// Codes arrive with their top bit first, but bitbuf holds the first bit lowest, so a table index
// is the code reversed: 110 becomes 011.
uint32_t reverse_bits(uint32_t code, int len) {
    uint32_t r = 0;
    for (int i = 0; i < len; ++i) {
        r = (r << 1) | ((code >> i) & 1);
    }
    return r;
}

// Builds the code from the lengths of n symbols. Returns the codes left unused (0 for a
// complete code) or -1 for an over-subscribed one.
int build(huffman_t *h, const uint8_t *length, int n) {
    std::memset(h->count, 0, sizeof(h->count));
    std::memset(h->fast, 0, sizeof(h->fast));
    for (int sym = 0; sym < n; ++sym) {
        h->count[length[sym]]++;
    }
    if (h->count[0] == n) {
        return 0; // no codes: only an error if a symbol is ever decoded
    }
    // left is the number of codes still free at each length, doubling with every added bit.
    // Lengths 1, 2, 2 give 1, then 0: complete. Three codes of length 1 give 2 - 3 = -1.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h->count[len];
        if (left < 0) {
            return -1;
        }
    }
    // Where each length's symbols begin in symbol. Filling in ascending symbol order below gives
    // the canonical order that decode's walk indexes.
    uint16_t offs[kMaxBits + 2];
    offs[1] = 0;
    for (int len = 1; len < kMaxBits; ++len) {
        offs[len + 1] = (uint16_t)(offs[len] + h->count[len]);
    }
    // The first code of each length. Lengths 1, 2, 3, 3 give first codes 0, 2 and 6, so the
    // symbols get 0, 10, 110 and 111.
    uint32_t next_code[kMaxBits + 1];
    next_code[1] = 0;
    for (int len = 2; len <= kMaxBits; ++len) {
        next_code[len] = (next_code[len - 1] + h->count[len - 1]) << 1;
    }
    for (int sym = 0; sym < n; ++sym) {
        int len = length[sym];
        if (len == 0) {
            continue;
        }
        h->symbol[offs[len]++] = (uint16_t)sym;
        uint32_t c = next_code[len]++;
        if (len <= kFastBits) {
            uint32_t r = reverse_bits(c, len);
            // The bits above the code belong to whatever follows, so every index with these low
            // bits gets the entry: a 7-bit code fills 4 of the 512.
            for (uint32_t fill = r; fill < (1u << kFastBits); fill += 1u << len) {
                h->fast[fill] = (uint16_t)((sym << 4) | len);
            }
        }
    }
    return left;
}

// A code may leave codes unused only when it is one code of one bit (or no code at all).
bool acceptable(const huffman_t *h, int left) {
    if (left < 0) {
        return false;
    }
    if (left == 0) {
        return true;
    }
    // count[1] needs no test: left is above 0 here, and with no longer codes that means exactly
    // one code of one bit, as two would be complete.
    for (int len = 2; len <= kMaxBits; ++len) {
        if (h->count[len] != 0) {
            return false;
        }
    }
    return true;
}

// The next symbol of h, or -1 for bits that are no code of h.
int decode(state_t *s, const huffman_t *h) {
    // The window may reach into the padding past the end. That is harmless near the end of a
    // stream, because only the matched code's length is dropped and counted by overrun.
    uint32_t window = peek(s, kMaxBits);
    uint16_t entry = h->fast[window & ((1u << kFastBits) - 1)];
    if (entry != 0) {
        drop(s, entry & 15);
        return entry >> 4;
    }
    // first is the first code of the current length and index its place in symbol. With lengths 1,
    // 2, 3, 3 and bits 1, 1, 0, nothing matches at lengths 1 and 2; at length 3 code and first are
    // both 6 and index is 2, giving symbol[2].
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        code |= (int)((window >> (len - 1)) & 1);
        int count = h->count[len];
        if (code - count < first) {
            drop(s, len);
            return h->symbol[index + (code - first)];
        }
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

// Ensures room for extra more bytes without changing len; status is written only on failure.
// Growth can move the buffer, so pointers into it must be taken after this call.
bool put_byte_room(state_t *s, size_t extra, kt_inflate_status_t *status) {
    kt_inflate_out_t *out = s->out;
    if (out->len + extra <= out->alloc) {
        return true;
    }
    if (out->len + extra > out->limit || out->len + extra < out->len) {
        *status = KT_INFLATE_TOO_LARGE;
        return false;
    }
    // Doubling keeps the number of copies low, but one request may need more: with 256 bytes full
    // and 258 to add, 512 is raised to 514.
    size_t want = out->alloc < 256 ? 256 : out->alloc * 2;
    if (want < out->len + extra) {
        want = out->len + extra;
    }
    // Cannot cut below len + extra, which was checked against the limit above.
    if (want > out->limit) {
        want = out->limit;
    }
    uint8_t *buf = out->grow(out, want);
    if (buf == nullptr) {
        *status = KT_INFLATE_NO_MEMORY;
        return false;
    }
    out->buf = buf;
    out->alloc = want;
    return true;
}

// Aligning first empties the bit buffer, so in_pos points at the length field itself. A length of
// 5 is stored as the bytes 05 00 fa ff.
kt_inflate_status_t stored_block(state_t *s) {
    align_to_byte(s);
    if (s->in_pos + 4 > s->in_len) {
        return KT_INFLATE_TRUNCATED;
    }
    const uint8_t *p = s->in + s->in_pos;
    unsigned len = p[0] | (p[1] << 8);
    unsigned nlen = p[2] | (p[3] << 8);
    if (len != (~nlen & 0xffff)) {
        return KT_INFLATE_BAD_STORED_LEN;
    }
    s->in_pos += 4;
    // Tested before any growth, so a cut block does not ask for output memory.
    if (s->in_pos + len > s->in_len) {
        return KT_INFLATE_TRUNCATED;
    }
    kt_inflate_status_t status = KT_INFLATE_OK;
    if (!put_byte_room(s, len, &status)) {
        return status;
    }
    if (len == 0) {
        return KT_INFLATE_OK; // the output may have no buffer yet
    }
    std::memcpy(s->out->buf + s->out->len, s->in + s->in_pos, len);
    s->out->len += len;
    s->in_pos += len;
    return KT_INFLATE_OK;
}

// Indexed by symbol - 257, with len_extra giving how many bits to add. Symbol 266 is index 9: base
// 13 and one extra bit, so length 13 or 14.
constexpr uint16_t len_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t len_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol in the same way: symbol 10 has base 33 and 4 extra bits, covering 33
// to 48.
constexpr uint16_t dist_base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t dist_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

kt_inflate_status_t codes(state_t *s) {
    kt_inflate_status_t status = KT_INFLATE_OK;
    kt_inflate_out_t *out = s->out;
    for (;;) {
        int sym = decode(s, &s->lencode);
        // Tested before sym, because padding zeros can decode to any symbol or to none; a cut
        // stream is then reported as truncated and nothing made from padding is written.
        if (overrun(s)) {
            return KT_INFLATE_TRUNCATED;
        }
        if (sym < 0) {
            return KT_INFLATE_BAD_CODE;
        }
        if (sym < 256) {
            if (!put_byte_room(s, 1, &status)) {
                return status;
            }
            out->buf[out->len++] = (uint8_t)sym;
            continue;
        }
        if (sym == 256) {
            return KT_INFLATE_OK;
        }
        sym -= 257;
        // Symbols 286 and 287, which a fixed block can encode, would index past the tables.
        if (sym >= 29) {
            return KT_INFLATE_BAD_CODE;
        }
        size_t len = len_base[sym] + bits(s, len_extra[sym]);
        int dsym = decode(s, &s->distcode);
        // Also covers the extra length bits read before the distance symbol.
        if (overrun(s)) {
            return KT_INFLATE_TRUNCATED;
        }
        if (dsym < 0 || dsym >= 30) {
            return KT_INFLATE_BAD_CODE;
        }
        size_t dist = dist_base[dsym] + bits(s, dist_extra[dsym]);
        if (overrun(s)) {
            return KT_INFLATE_TRUNCATED;
        }
        if (dist > out->len) {
            return KT_INFLATE_BAD_DISTANCE;
        }
        if (!put_byte_room(s, len, &status)) {
            return status;
        }
        // Taken only now, as put_byte_room may have moved the buffer. The copy must go forward one
        // byte at a time: distance 2 and length 5 after "ab" appends "ababa", reading bytes it has
        // just written.
        uint8_t *dst = out->buf + out->len;
        const uint8_t *src = dst - dist;
        for (size_t i = 0; i < len; ++i) {
            dst[i] = src[i]; // overlapping copies repeat the last dist bytes
        }
        out->len += len;
    }
}

// Rebuilds both codes each time, because an earlier dynamic block may have left its own in the
// state.
kt_inflate_status_t fixed_block(state_t *s) {
    uint8_t lengths[kMaxLitLen + kMaxDist];
    int sym = 0;
    for (; sym < 144; ++sym) lengths[sym] = 8;
    for (; sym < 256; ++sym) lengths[sym] = 9;
    for (; sym < 280; ++sym) lengths[sym] = 7;
    for (; sym < kMaxLitLen; ++sym) lengths[sym] = 8;
    build(&s->lencode, lengths, kMaxLitLen);
    std::memset(lengths, 5, kMaxDist);
    // Only 30 of the 32 five-bit codes are assigned. The missing two would come last, so the
    // others keep their values, and decode returns -1 for them; the nonzero count from build is
    // therefore expected.
    build(&s->distcode, lengths, 30);
    return codes(s);
}

// lencode serves twice: first for the code that compresses the lengths, then, once all lengths are
// read, for the literal and length code itself.
kt_inflate_status_t dynamic_block(state_t *s) {
    // The order in which the code-length lengths are sent. With ncode 4 only those of 16, 17, 18
    // and 0 are present, and the memset below leaves the rest at 0.
    static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[kMaxLitLen + kMaxDist];
    int nlen = (int)bits(s, 5) + 257;
    int ndist = (int)bits(s, 5) + 1;
    int ncode = (int)bits(s, 4) + 4;
    if (overrun(s)) {
        return KT_INFLATE_TRUNCATED;
    }
    if (nlen > 286 || ndist > 30) {
        return KT_INFLATE_BAD_CODE_LENGTHS;
    }
    std::memset(lengths, 0, 19);
    for (int i = 0; i < ncode; ++i) {
        lengths[order[i]] = (uint8_t)bits(s, 3);
    }
    if (overrun(s)) {
        return KT_INFLATE_TRUNCATED;
    }
    // Also 0 when all the lengths are zero; that case fails at the first decode below.
    if (build(&s->lencode, lengths, 19) != 0) {
        return KT_INFLATE_BAD_CODE_LENGTHS;
    }
    int index = 0;
    // Both sets of lengths are read as one run, since a repeat may start in the literal lengths
    // and end in the distance lengths.
    while (index < nlen + ndist) {
        int sym = decode(s, &s->lencode);
        if (overrun(s)) {
            return KT_INFLATE_TRUNCATED;
        }
        if (sym < 0) {
            return KT_INFLATE_BAD_CODE_LENGTHS;
        }
        if (sym < 16) {
            lengths[index++] = (uint8_t)sym;
            continue;
        }
        uint8_t value = 0;
        int repeat;
        // 16 repeats the previous length 3 to 6 times, so it cannot come first; 17 writes 3 to 10
        // zeros and 18 writes 11 to 138.
        if (sym == 16) {
            if (index == 0) {
                return KT_INFLATE_BAD_CODE_LENGTHS;
            }
            value = lengths[index - 1];
            repeat = 3 + (int)bits(s, 2);
        } else if (sym == 17) {
            repeat = 3 + (int)bits(s, 3);
        } else {
            repeat = 11 + (int)bits(s, 7);
        }
        // Must precede the writes: a repeat of 138 near the end would run past lengths.
        if (index + repeat > nlen + ndist) {
            return KT_INFLATE_BAD_CODE_LENGTHS;
        }
        while (repeat--) {
            lengths[index++] = value;
        }
    }
    // Catches a final repeat whose count bits were padding.
    if (overrun(s)) {
        return KT_INFLATE_TRUNCATED;
    }
    if (lengths[256] == 0) {
        return KT_INFLATE_BAD_CODE_LENGTHS; // no end-of-block code
    }
    // A distance code with no lengths is accepted, as a block may hold only literals; a copy in
    // such a block then fails in codes.
    if (!acceptable(&s->lencode, build(&s->lencode, lengths, nlen)) ||
        !acceptable(&s->distcode, build(&s->distcode, lengths + nlen, ndist))) {
        return KT_INFLATE_BAD_CODE_LENGTHS;
    }
    return codes(s);
}

kt_inflate_status_t raw_stream(state_t *s) {
    int last;
    do {
        last = (int)bits(s, 1);
        int type = (int)bits(s, 2);
        if (overrun(s)) {
            return KT_INFLATE_TRUNCATED;
        }
        kt_inflate_status_t status;
        if (type == 0) {
            status = stored_block(s);
        } else if (type == 1) {
            status = fixed_block(s);
        } else if (type == 2) {
            status = dynamic_block(s);
        } else {
            status = KT_INFLATE_BAD_BLOCK_TYPE;
        }
        if (status != KT_INFLATE_OK) {
            return status;
        }
    } while (!last);
    // Gives back the bytes read ahead, so that in_pos is the first byte after the stream, where
    // kt_inflate looks for the trailer.
    align_to_byte(s);
    return KT_INFLATE_OK;
}

// zlib stores its check value high byte first, gzip its trailer low byte first. The cast keeps the
// top byte's shift out of the sign bit.
uint32_t load_be32(const uint8_t *p) { return ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t load_le32(const uint8_t *p) { return ((uint32_t)p[3] << 24) | (p[2] << 16) | (p[1] << 8) | p[0]; }

kt_inflate_status_t zlib_header(state_t *s, int window_bits) {
    if (s->in_len < 2) {
        return KT_INFLATE_TRUNCATED;
    }
    unsigned cmf = s->in[0], flg = s->in[1];
    if ((cmf * 256 + flg) % 31 != 0) {
        return KT_INFLATE_BAD_HEADER;
    }
    if ((cmf & 15) != 8) {
        return KT_INFLATE_BAD_METHOD;
    }
    // The high four bits hold the window size less 8 as a power of two: 0x78 declares 7 + 8 = 15.
    if ((int)(cmf >> 4) + 8 > window_bits) {
        return KT_INFLATE_BAD_WINDOW;
    }
    if (flg & 0x20) {
        return KT_INFLATE_NEED_DICT;
    }
    s->in_pos = 2;
    return KT_INFLATE_OK;
}

// Skips a zero-terminated field of the gzip header.
bool skip_cstring(state_t *s) {
    while (s->in_pos < s->in_len) {
        if (s->in[s->in_pos++] == 0) {
            return true;
        }
    }
    return false;
}

kt_inflate_status_t gzip_header(state_t *s) {
    if (s->in_len < 10) {
        // Two wrong bytes are enough to call the header bad; a short input that matches so far is
        // only truncated.
        return s->in_len >= 2 && (s->in[0] != 0x1f || s->in[1] != 0x8b) ? KT_INFLATE_BAD_HEADER : KT_INFLATE_TRUNCATED;
    }
    const uint8_t *p = s->in;
    if (p[0] != 0x1f || p[1] != 0x8b) {
        return KT_INFLATE_BAD_HEADER;
    }
    if (p[2] != 8) {
        return KT_INFLATE_BAD_METHOD;
    }
    unsigned flags = p[3];
    if (flags & 0xe0) {
        return KT_INFLATE_BAD_HEADER; // reserved flag bits
    }
    // The optional fields follow in a fixed order, each starting where the last one ended, so the
    // tests below cannot be reordered.
    s->in_pos = 10;
    if (flags & 4) { // FEXTRA
        if (s->in_pos + 2 > s->in_len) {
            return KT_INFLATE_TRUNCATED;
        }
        size_t xlen = p[s->in_pos] | (p[s->in_pos + 1] << 8);
        s->in_pos += 2 + xlen;
        if (s->in_pos > s->in_len) {
            return KT_INFLATE_TRUNCATED;
        }
    }
    if ((flags & 8) && !skip_cstring(s)) { // FNAME
        return KT_INFLATE_TRUNCATED;
    }
    if ((flags & 16) && !skip_cstring(s)) { // FCOMMENT
        return KT_INFLATE_TRUNCATED;
    }
    if (flags & 2) { // FHCRC: the low half of the header's CRC-32
        if (s->in_pos + 2 > s->in_len) {
            return KT_INFLATE_TRUNCATED;
        }
        // Covers everything from the first byte to this field, so in_pos must already be past the
        // other optional fields.
        uint32_t crc = kt_crc32(0, p, s->in_pos) & 0xffff;
        if (crc != (uint32_t)(p[s->in_pos] | (p[s->in_pos + 1] << 8))) {
            return KT_INFLATE_BAD_HEADER;
        }
        s->in_pos += 2;
    }
    return KT_INFLATE_OK;
}

} // namespace

// Start with 1 for a new checksum; passing an earlier result continues it over further data.
uint32_t kt_adler32(uint32_t adler, const uint8_t *data, size_t len) {
    uint32_t a = adler & 0xffff, b = adler >> 16;
    while (len > 0) {
        size_t n = len < 5552 ? len : 5552; // largest run before the sums can overflow
        len -= n;
        while (n--) {
            a += *data++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

kt_inflate_result_t kt_inflate(const uint8_t *in, size_t in_len, kt_inflate_format_t format, int window_bits,
                               kt_inflate_out_t *out) {
    // The tables are large for a board's stack; they live in the state, on the caller's stack
    // only once.
    state_t s;
    s.in = in;
    s.in_len = in_len;
    s.in_pos = 0;
    s.bitbuf = 0;
    s.bitcnt = 0;
    s.out = out;
    if (format == KT_INFLATE_AUTO) {
        format = in_len >= 2 && in[0] == 0x1f && in[1] == 0x8b ? KT_INFLATE_GZIP : KT_INFLATE_ZLIB;
    }
    kt_inflate_status_t status = KT_INFLATE_OK;
    if (format == KT_INFLATE_ZLIB) {
        status = zlib_header(&s, window_bits);
    } else if (format == KT_INFLATE_GZIP) {
        status = gzip_header(&s);
    }
    // The buffer may already hold output, so the checks below cover only the bytes added from
    // here.
    size_t start = out->len;
    if (status == KT_INFLATE_OK) {
        status = raw_stream(&s);
    }
    if (status == KT_INFLATE_OK && format == KT_INFLATE_ZLIB) {
        if (s.in_pos + 4 > in_len) {
            status = KT_INFLATE_TRUNCATED;
        } else if (load_be32(in + s.in_pos) != kt_adler32(1, out->buf + start, out->len - start)) {
            status = KT_INFLATE_BAD_CHECK;
        } else {
            s.in_pos += 4;
        }
    } else if (status == KT_INFLATE_OK && format == KT_INFLATE_GZIP) {
        if (s.in_pos + 8 > in_len) {
            status = KT_INFLATE_TRUNCATED;
        } else if (load_le32(in + s.in_pos) != kt_crc32(0, out->buf + start, out->len - start)) {
            // The length field is 32 bits wide, so the output size is compared modulo 2^32.
            status = KT_INFLATE_BAD_CHECK;
        } else if (load_le32(in + s.in_pos + 4) != (uint32_t)(out->len - start)) {
            status = KT_INFLATE_BAD_LENGTH;
        } else {
            s.in_pos += 8;
        }
    }
    // After an error in_pos may still count bytes read ahead or padding past the end, hence the
    // clamp; on success it is just past the trailer, or past the last block for a raw stream.
    return {status, s.in_pos > in_len ? in_len : s.in_pos};
}
