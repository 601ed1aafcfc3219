// Expansion of compressed messages. It runs when the heap may be exhausted or locked, so it
// allocates nothing, and it never writes past the stored length whatever the bits say.
#include "py/compressed.h"

namespace {

struct bit_reader {
    const compressed_string *bytes;
    size_t bit = 0;

    unsigned read() {
        unsigned b = (bytes[bit / 8] >> (7 - bit % 8)) & 1;
        bit++;
        return b;
    }
    unsigned read(int count) {
        unsigned v = 0;
        while (count--) v = (v << 1) | read();
        return v;
    }
};

struct output {
    char *buffer;
    size_t length = 0;
    size_t limit;
    bool cut = false;  // something did not fit: the text ends here

    bool done() const { return cut || length >= limit; }
    void put_byte(uint8_t c) {
        if (length < limit) buffer[length++] = char(c);
        else cut = true;
    }
    // A code point below 256, whole or not at all, so the text stays valid UTF-8.
    void put_code_point(unsigned c) {
        if (c < 0x80) {
            put_byte(uint8_t(c));
        } else if (length + 2 <= limit) {
            put_byte(uint8_t(0xC0 | (c >> 6)));
            put_byte(uint8_t(0x80 | (c & 0x3F)));
        } else {
            cut = true;
        }
    }
    void put_text(const char *text) {
        while (*text && !cut) put_byte(uint8_t(*text++));
    }
};

int context_class(const output &out) {
    return kt_compressed_context_class(out.length ? uint8_t(out.buffer[out.length - 1]) : -1);
}

// One canonical code word; -1 when no code of up to 13 bits matches (a table with a single
// symbol leaves half of the codes unused).
int decode_symbol(const kt_compressed_tables_t *t, int table, bit_reader &bits) {
    const uint8_t *counts = t->lengths + table * KT_COMPRESSED_MAX_CODE_BITS;
    unsigned code = 0, count = counts[0], index = counts[0];
    for (int i = 1;; i++) {
        code = code * 2 + bits.read();
        if (code < count) break;
        if (i == KT_COMPRESSED_MAX_CODE_BITS) return -1;
        count = count * 2 + counts[i];
        index += counts[i];
    }
    return t->values[t->values_offset[table] + index - count + code];
}

void put_word(const kt_compressed_tables_t *t, unsigned n, output &out) {
    size_t start = 0;
    for (unsigned i = 0; i < t->wlencount_size; i++) {
        unsigned length = i + 2, count = t->wlencount[i];
        if (n < count) {
            const char *word = t->words + start + n * length;
            for (unsigned k = 0; k < length; k++) out.put_code_point(uint8_t(word[k]));
            return;
        }
        n -= count;
        start += count * length;
    }
}

}  // namespace

const char *kt_decompress_with_tables(const kt_compressed_tables_t *tables, const compressed_string *compressed,
                                      char *buffer) {
    output out{buffer, 0, compressed[0]};
    bit_reader bits{compressed + 1};
    // Every symbol of well-formed data produces at least one byte; the bound keeps damaged data
    // from reading on without end.
    for (size_t symbols = 0; !out.done() && symbols < out.limit; symbols++) {
        int table = tables->class_map[context_class(out)];
        int symbol = decode_symbol(tables, table, bits);
        if (symbol < 0) break;
        if (symbol == KT_COMPRESSED_ESCAPE) {
            unsigned index = bits.read(KT_COMPRESSED_ESCAPE_BITS);
            if (index < tables->qstr_count) out.put_text(tables->qstr_text(uint16_t(index)));
        } else if (symbol >= KT_COMPRESSED_WORD_FIRST && symbol <= KT_COMPRESSED_WORD_LAST) {
            put_word(tables, unsigned(symbol - KT_COMPRESSED_WORD_FIRST), out);
        } else {
            out.put_code_point(unsigned(symbol));
        }
    }
    buffer[out.length] = '\0';
    return buffer;
}
