// Our TLSF allocator against a model of the live blocks, and the port heap over it.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "lib/tlsf/tlsf.h"
#include "ports/zephyr/supervisor/port_heap.h"

namespace {

// Counts blocks and ignores their sizes: used ones in first, free ones in second.
void sum_blocks(void *ptr, size_t size, int used, void *user) {
    (void)ptr;
    auto *counts = (std::pair<size_t, size_t> *)user;
    (used ? counts->first : counts->second) += 1;
}

} // namespace

TEST(Tlsf, RandomTrafficAgainstAModel) {
    alignas(8) static uint8_t mem[200 * 1024];
    tlsf_t t = tlsf_create_with_pool(mem, sizeof(mem), 0x50000);
    ASSERT_NE(t, nullptr);
    // The fixed seed makes the sequence of operations repeatable, so a failing step can be
    // reproduced.
    std::mt19937 rng(99);
    std::map<uint8_t *, std::pair<size_t, uint8_t>> live; // start -> (bytes, fill)
    for (int step = 0; step < 20000; ++step) {
        unsigned op = rng() % 3;
        // An empty model forces an allocation, since the other branch needs a live block to pick.
        if (op == 0 || live.empty()) {
            // About a quarter of the requests range up to 8000 bytes and the rest up to 200, which
            // mixes large and small blocks. Adding 1 avoids zero-size requests.
            size_t n = 1 + (rng() % 4 == 0 ? rng() % 8000 : rng() % 200);
            uint8_t *p = (uint8_t *)tlsf_malloc(t, n);
            // Running out of space is a valid outcome here, so the step is skipped and the model
            // stays as it was.
            if (p == nullptr) {
                continue;
            }
            ASSERT_EQ((uintptr_t)p % 8, 0u);
            ASSERT_GE(p, mem);
            ASSERT_LE(p + n, mem + sizeof(mem));
            ASSERT_GE(tlsf_block_size(p), n);
            // Finds the nearest live block at or above p. If p were handed out twice, this would
            // be p itself, and the overlap check would fail.
            auto next = live.lower_bound(p);
            ASSERT_TRUE(next == live.end() || p + n <= next->first) << "overlaps the next block";
            if (next != live.begin()) {
                auto prev = std::prev(next);
                ASSERT_LE(prev->first + prev->second.first, p) << "overlaps the previous block";
            }
            uint8_t fill = (uint8_t)rng();
            std::memset(p, fill, n);
            live[p] = {n, fill};
        } else {
            auto it = std::next(live.begin(), (long)(rng() % live.size()));
            // The whole fill is checked before the block is freed or resized, so damage done by
            // operations on other blocks is noticed here.
            for (size_t i = 0; i < it->second.first; ++i) {
                ASSERT_EQ(it->first[i], it->second.second);
            }
            if (op == 1) {
                tlsf_free(t, it->first);
                live.erase(it);
            } else {
                size_t n = 1 + rng() % 3000;
                // Copied because erasing the entry below invalidates the iterator.
                auto old = it->second;
                uint8_t *q = (uint8_t *)tlsf_realloc(t, it->first, n);
                // A failed realloc leaves the old block allocated and unchanged, so its model
                // entry has to stay.
                if (q == nullptr) {
                    continue;
                }
                live.erase(it);
                // Just the smaller of the old and new sizes is preserved; bytes gained by growing
                // are undefined until the refill below.
                for (size_t i = 0; i < std::min(n, old.first); ++i) {
                    ASSERT_EQ(q[i], old.second);
                }
                std::memset(q, old.second, n);
                live[q] = {n, old.second};
            }
        }
    }
    for (auto &[p, s] : live) {
        tlsf_free(t, p);
    }
    std::pair<size_t, size_t> counts{0, 0};
    tlsf_walk_pool(tlsf_get_pool(t), sum_blocks, &counts);
    EXPECT_EQ(counts.first, 0u);
    EXPECT_EQ(counts.second, 1u); // freeing everything leaves one block
}

TEST(Tlsf, FitSizeIsAlwaysSatisfiable) {
    alignas(8) static uint8_t mem[64 * 1024];
    // Sizes grow by about half each time, 300, 457, 692 and so on, with the 7 keeping them off
    // round values.
    for (size_t pool = 300; pool < sizeof(mem); pool = pool * 3 / 2 + 7) {
        tlsf_t t = tlsf_create_with_pool(mem, tlsf_size() + pool, 0);
        ASSERT_NE(t, nullptr);
        size_t largest = tlsf_block_size((uint8_t *)tlsf_get_pool(t) + 8);
        // TLSF rounds a request up to a size class, so asking for the largest block's full size
        // can miss it. The fit size is a request that must succeed on this untouched pool.
        size_t fit = tlsf_fit_size(t, largest);
        EXPECT_NE(tlsf_malloc(t, fit), nullptr) << pool;
    }
}

TEST(PortHeap, FreesOnlyPoolMemoryThroughTlsf) {
    // The last argument enables the host fallback; with false, the oversized request near the end
    // returns null.
    port_heap_init_sized(64 * 1024, 0, true);
    void *in_pool = port_malloc(1024, false);
    ASSERT_TRUE(port_heap_in_pool(in_pool));
    // Larger than the pool: served by the host's allocator, and freed there.
    void *fallback = port_malloc(200 * 1024, false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(port_heap_in_pool(fallback));
    size_t largest_before = port_heap_get_largest_free_size();
    port_free(fallback);
    // An unchanged figure shows that the block was not handed to the pool's allocator.
    EXPECT_EQ(port_heap_get_largest_free_size(), largest_before);
    void *grown = port_realloc(in_pool, 2048, false);
    EXPECT_TRUE(port_heap_in_pool(grown));
    port_free(grown);
    void *beyond = port_malloc(port_heap_get_largest_free_size() + 1, false); // from the fallback
    EXPECT_NE(beyond, nullptr);
    port_free(beyond);
    port_heap_init_sized(64 * 1024, 16 * 1024, false);
    EXPECT_NE(port_malloc(port_heap_get_largest_free_size(), false), nullptr);
    EXPECT_EQ(port_malloc(128 * 1024, false), nullptr);
    port_heap_init_sized(0, 0, false);
    EXPECT_EQ(port_heap_get_largest_free_size(), 65536u); // no pool at all
    // Sets the heap up again, so that later tests in the same process do not inherit the empty
    // one.
    port_heap_init();
}
