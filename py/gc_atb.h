// The collector's allocation table: two bits a block, four blocks a byte, block k in bits
// 2(k mod 4) and 2(k mod 4) + 1 of byte k / 4. Besides one block at a time, runs of blocks are
// set, counted and searched a byte or a 32-bit word (16 blocks) at a time, since big
// allocations and sweeps of large areas are mostly whole bytes of one state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gc_atb {

enum : uint8_t { FREE = 0, HEAD = 1, TAIL = 2, MARK = 3 };

constexpr uint8_t ALL_TAILS_BYTE = 0xAA;
constexpr uint32_t ALL_TAILS_WORD = 0xAAAAAAAAu;

inline unsigned get(const uint8_t *atb, size_t block) { return (atb[block / 4] >> (2 * (block & 3))) & 3; }

inline void set(uint8_t *atb, size_t block, unsigned kind) {
    uint8_t *byte = &atb[block / 4];
    unsigned shift = 2 * (block & 3);
    *byte = (uint8_t)((*byte & ~(3u << shift)) | (kind << shift));
}

inline uint32_t load_word(const uint8_t *atb, size_t byte_index) {
    uint32_t w;
    std::memcpy(&w, atb + byte_index, sizeof w);
    return w;
}

// One bit (at the low end of each pair) for each block of a table word in the given state.
inline uint32_t free_mask(uint32_t word) { return ~word & (~word >> 1) & 0x55555555u; }
inline uint32_t mark_mask(uint32_t word) { return word & (word >> 1) & 0x55555555u; }

// Blocks [from, to) become `kind` (FREE or TAIL): partial bytes block by block, the whole bytes
// between them at once.
inline void fill(uint8_t *atb, size_t from, size_t to, unsigned kind) {
    while (from < to && (from & 3) != 0) {
        set(atb, from++, kind);
    }
    size_t whole = (to - from) / 4;
    if (whole != 0) {
        std::memset(atb + from / 4, kind == TAIL ? ALL_TAILS_BYTE : 0, whole);
        from += 4 * whole;
    }
    while (from < to) {
        set(atb, from++, kind);
    }
}

// Length in blocks of the allocation whose head is at block: the head and the tails after it.
// The gap byte after the table (always 0) stops the count at the end of an area.
inline size_t run_length(const uint8_t *atb, size_t block) {
    size_t b = block + 1;
    while ((b & 3) != 0) {
        if (get(atb, b) != TAIL) {
            return b - block;
        }
        ++b;
    }
    while (atb[b / 4] == ALL_TAILS_BYTE) {
        b += 4;
    }
    while (get(atb, b) == TAIL) {
        ++b;
    }
    return b - block;
}

// The first run of n free blocks in table bytes [from_byte, n_bytes): true with the run's last
// block in *end_block. Whole words that are all free or all taken cost one test; a word with
// both is looked at block by block (for long runs only its free ends matter). At or after
// stop_byte, where no run of n blocks is known to start, the search gives up between runs.
inline bool find_free_run(const uint8_t *atb, size_t from_byte, size_t n_bytes, size_t n, size_t stop_byte,
                          size_t *end_block) {
    size_t n_free = 0;
    size_t i = from_byte;
    while (i < n_bytes) {
        if (n_free == 0 && i >= stop_byte) {
            return false;
        }
        bool whole_word = (i & 3) == 0 && i + 4 <= n_bytes;
        uint32_t all = whole_word ? 0x55555555u : 0x55u;
        uint32_t free = free_mask(whole_word ? load_word(atb, i) : atb[i]) & all;
        size_t blocks = whole_word ? 16 : 4;
        if (free == all) {
            if (n_free + blocks >= n) {
                *end_block = i * 4 + (n - n_free) - 1;
                return true;
            }
            n_free += blocks;
        } else if (free == 0) {
            n_free = 0;
        } else if (n == 1) {
            *end_block = i * 4 + (size_t)__builtin_ctz(free) / 2;
            return true;
        } else if (n > blocks) {
            // The run may only take the free blocks at the bottom of the word and carry on with
            // those at its top.
            uint32_t taken = ~free & all;
            size_t bottom = (size_t)__builtin_ctz(taken) / 2;
            if (n_free + bottom >= n) {
                *end_block = i * 4 + (n - n_free) - 1;
                return true;
            }
            n_free = blocks - 1 - (size_t)(31 - __builtin_clz(taken)) / 2;
        } else {
            for (size_t j = 0; j < blocks; ++j) {
                if ((free >> (2 * j)) & 1) {
                    if (++n_free == n) {
                        *end_block = i * 4 + j;
                        return true;
                    }
                } else {
                    n_free = 0;
                }
            }
        }
        i += blocks / 4;
    }
    return false;
}

// The first free block in table bytes [from_byte, n_bytes), a word of 16 blocks at a time: the
// common search of an allocation of one block.
inline bool find_free_block(const uint8_t *atb, size_t from_byte, size_t n_bytes, size_t *block) {
    size_t i = from_byte;
    for (; (i & 3) != 0 && i < n_bytes; ++i) {
        uint32_t m = free_mask(atb[i]) & 0x55u;
        if (m != 0) {
            *block = i * 4 + (size_t)__builtin_ctz(m) / 2;
            return true;
        }
    }
    for (; i + 4 <= n_bytes; i += 4) {
        uint32_t m = free_mask(load_word(atb, i));
        if (m != 0) {
            *block = i * 4 + (size_t)__builtin_ctz(m) / 2;
            return true;
        }
    }
    for (; i < n_bytes; ++i) {
        uint32_t m = free_mask(atb[i]) & 0x55u;
        if (m != 0) {
            *block = i * 4 + (size_t)__builtin_ctz(m) / 2;
            return true;
        }
    }
    return false;
}

// One step of the sweep over a table byte: heads are freed and switch freeing on, marks become
// heads and switch it off, tails follow the switch, free blocks leave it alone.
struct sweep_step {
    uint8_t out;       // the byte after the sweep
    uint8_t freed;     // bit j: block j of the byte was freed
    int8_t last_kept;  // the highest block of the byte still in use, or -1
    uint8_t freeing;   // the switch after the byte
    bool marked;       // a mark was met
};

constexpr sweep_step make_sweep_step(unsigned byte, bool freeing) {
    sweep_step s{0, 0, -1, 0, false};
    for (unsigned j = 0; j < 4; ++j) {
        unsigned kind = (byte >> (2 * j)) & 3;
        unsigned out = kind;
        if (kind == HEAD) {
            freeing = true;
            out = FREE;
        } else if (kind == MARK) {
            freeing = false;
            out = HEAD;
            s.marked = true;
        } else if (kind == TAIL && freeing) {
            out = FREE;
        }
        if (kind != FREE && out == FREE) {
            s.freed = (uint8_t)(s.freed | (1u << j));
        }
        if (out != FREE) {
            s.last_kept = (int8_t)j;
        }
        s.out = (uint8_t)(s.out | (out << (2 * j)));
    }
    s.freeing = freeing;
    return s;
}

constexpr std::array<sweep_step, 512> make_sweep_table() {
    std::array<sweep_step, 512> t{};
    for (unsigned i = 0; i < 512; ++i) {
        t[i] = make_sweep_step(i & 0xFF, (i >> 8) != 0);
    }
    return t;
}

inline constexpr std::array<sweep_step, 512> sweep_table = make_sweep_table();

} // namespace gc_atb
