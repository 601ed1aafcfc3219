// The allocation table's word-at-a-time operations against a block-at-a-time reading of the
// same tables: random tables with long runs of one state, so whole bytes and words occur.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "py/gc_atb.h"

namespace {

// A table of n_bytes bytes plus the zero gap byte the collector keeps after every table.
std::vector<uint8_t> random_table(std::mt19937 &rng, size_t n_bytes) {
    std::vector<uint8_t> t(n_bytes + 1, 0);
    size_t blocks = 4 * n_bytes;
    for (size_t b = 0; b < blocks;) {
        size_t len = 1 + (rng() % 4 == 0 ? rng() % 80 : rng() % 6);
        unsigned kind = rng() % 3;
        for (size_t k = 0; k < len && b < blocks; ++k, ++b) {
            unsigned state = gc_atb::TAIL;
            if (kind == 0) {
                state = gc_atb::FREE;
            } else if (k == 0) {
                state = rng() % 2 ? gc_atb::HEAD : gc_atb::MARK;
            }
            gc_atb::set(t.data(), b, state);
        }
    }
    return t;
}

bool naive_free_run(const std::vector<uint8_t> &t, size_t from_byte, size_t n_bytes, size_t n, size_t *end) {
    size_t run = 0;
    for (size_t b = 4 * from_byte; b < 4 * n_bytes; ++b) {
        run = gc_atb::get(t.data(), b) == gc_atb::FREE ? run + 1 : 0;
        if (run == n) {
            *end = b;
            return true;
        }
    }
    return false;
}

} // namespace

TEST(GcAtb, FreeRunSearchFindsTheFirstFit) {
    std::mt19937 rng(77);
    for (int round = 0; round < 400; ++round) {
        size_t n_bytes = 1 + rng() % 90;
        std::vector<uint8_t> t = random_table(rng, n_bytes);
        for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(16), size_t(17), size_t(40), size_t(120)}) {
            size_t from = rng() % n_bytes, want = 0, got = 0;
            bool found = naive_free_run(t, from, n_bytes, n, &want);
            ASSERT_EQ(gc_atb::find_free_run(t.data(), from, n_bytes, n, SIZE_MAX, &got), found)
                << "round " << round << " n " << n << " from " << from;
            if (found) {
                ASSERT_EQ(got, want) << "round " << round << " n " << n << " from " << from;
            }
        }
    }
}

// A search told that no run starts at or after a byte still finds one that starts before it,
// and gives up on the rest of the table once it is past that byte between runs.
TEST(GcAtb, FreeRunSearchStopsOnlyBetweenRuns) {
    std::vector<uint8_t> t(14, 0xAA); // all tails, then the gap byte
    t[13] = 0;
    for (size_t b = 12; b < 24; ++b) gc_atb::set(t.data(), b, gc_atb::FREE);
    for (size_t b = 36; b < 52; ++b) gc_atb::set(t.data(), b, gc_atb::FREE);
    size_t end = 0;
    EXPECT_TRUE(gc_atb::find_free_run(t.data(), 0, 13, 10, 4, &end));
    EXPECT_EQ(end, 21u);
    EXPECT_TRUE(gc_atb::find_free_run(t.data(), 0, 13, 14, 9, &end));
    EXPECT_EQ(end, 49u) << "the run at byte 9 is not past the stop";
    EXPECT_FALSE(gc_atb::find_free_run(t.data(), 0, 13, 14, 8, &end));
}

TEST(GcAtb, SweepRunLengthAndFillAgreeWithBlockByBlock) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        size_t n_bytes = 1 + rng() % 40;
        std::vector<uint8_t> t = random_table(rng, n_bytes);
        for (size_t b = 0; b < 4 * n_bytes; ++b) {
            unsigned s = gc_atb::get(t.data(), b);
            if (s == gc_atb::HEAD || s == gc_atb::MARK) {
                size_t want = 1;
                while (gc_atb::get(t.data(), b + want) == gc_atb::TAIL) ++want;
                ASSERT_EQ(gc_atb::run_length(t.data(), b), want) << "round " << round << " block " << b;
            }
        }
        // The sweep, one table byte at a time, carries the freeing switch across bytes.
        std::vector<uint8_t> swept = t;
        bool freeing = false;
        for (size_t i = 0; i < n_bytes; ++i) {
            const gc_atb::sweep_step &step = gc_atb::sweep_table[t[i] | (freeing ? 0x100 : 0)];
            swept[i] = step.out;
            freeing = step.freeing;
        }
        freeing = false;
        for (size_t b = 0; b < 4 * n_bytes; ++b) {
            unsigned s = gc_atb::get(t.data(), b), want = s;
            if (s == gc_atb::HEAD) {
                freeing = true;
                want = gc_atb::FREE;
            } else if (s == gc_atb::MARK) {
                freeing = false;
                want = gc_atb::HEAD;
            } else if (s == gc_atb::TAIL && freeing) {
                want = gc_atb::FREE;
            }
            ASSERT_EQ(gc_atb::get(swept.data(), b), want) << "round " << round << " block " << b;
        }
        size_t from = rng() % (4 * n_bytes), to = from + rng() % (4 * n_bytes - from + 1);
        std::vector<uint8_t> filled = t;
        gc_atb::fill(filled.data(), from, to, gc_atb::TAIL);
        for (size_t b = 0; b < 4 * n_bytes + 4; ++b) {
            unsigned want = b >= from && b < to ? unsigned(gc_atb::TAIL) : gc_atb::get(t.data(), b);
            ASSERT_EQ(gc_atb::get(filled.data(), b), want) << "fill " << from << ".." << to;
        }
    }
}
