// The collector's heap, checked with explicit roots against a shadow table.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/gc.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/pystack.h"
#include "py/stackctrl.h"
#include "py/state.h"
#include "supervisor/shared/safe_mode.h"
#include "tests/support/ketch_test_vm.h"

#if KT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Exercises the collector's allocation, marking, sweeping, growth and finalisers on a small heap
// of 16 KiB, where running out and growing come quickly. Most tests allocate blocks, write
// pointers into them by hand, run a collection with an explicit list of roots and then ask which
// blocks are still allocated. Automatic collection is off by default, so blocks held just in C++
// variables survive until a test collects; tests that need it switch it on themselves. The
// randomised test keeps its own record of what should be live and compares the heap with it after
// each step.
class Gc : public ::testing::Test {
  protected:
    void SetUp() override {
        kt_test_vm_config_t config;
        config.heap_bytes = 16 * 1024;
        kt_test_vm_init(config);
        KT_STATE_MEM(gc_auto_collect_enabled) = 0; // tests collect explicitly
    }
    void TearDown() override { kt_test_vm_deinit(); }
};

// A collection whose only roots are the given words (no stack scan).
void collect_with_roots(std::vector<void *> &roots) {
    // The order is fixed: start opens the collection, the root words are then marked from, and end
    // sweeps whatever was not reached.
    gc_collect_start();
    gc_collect_root(roots.data(), roots.size());
    gc_collect_end();
}

// A freed block reports a size of 0. The answer is meaningful only until the next allocation,
// which may hand out the same address again.
bool is_live(void *p) { return gc_nbytes(p) != 0; }

} // namespace

TEST_F(Gc, BlocksAreSixteenBytesAndZeroFilled) {
    // Asking for nothing yields null rather than a minimal block.
    EXPECT_EQ(gc_alloc(0, 0), nullptr);
    uint8_t *a = (uint8_t *)gc_alloc(1, 0);
    uint8_t *b = (uint8_t *)gc_alloc(17, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    EXPECT_EQ(gc_nbytes(a), 16u);
    EXPECT_EQ(gc_nbytes(b), 32u);
    // Dirties the block before it is freed, so the zeros checked next must come from the
    // allocator, not from memory that was never written.
    std::memset(b, 0xaa, 32);
    gc_free(b);
    uint8_t *c = (uint8_t *)gc_alloc(32, 0);
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(c[i], 0);
    }
    std::memset(c, 0xbb, 16);
    c = (uint8_t *)gc_realloc(c, 16, false);
    // Growth from 16 to 48 bytes with moving forbidden must stay at the same address, and the 32
    // bytes gained must read as zero. The loop starts at 16 because the first block still holds
    // 0xbb.
    uint8_t *grown = (uint8_t *)gc_realloc(c, 48, false);
    ASSERT_EQ(grown, c);
    for (int i = 16; i < 48; ++i) {
        ASSERT_EQ(grown[i], 0) << i;
    }
}

TEST_F(Gc, ReachabilityFollowsScannedBlocksAndHeadPointersOnly) {
    void **holder = (void **)gc_alloc(32, 0);
    // The flag stops the collector from looking inside the block. The block itself is still kept
    // or freed by whether something points to it.
    void **unscanned = (void **)gc_alloc(32, GC_ALLOC_FLAG_DO_NOT_COLLECT);
    void *by_head = gc_alloc(32, 0);
    void *by_interior = gc_alloc(32, 0);
    void *only_in_unscanned = gc_alloc(16, 0);
    holder[0] = by_head;
    holder[1] = (char *)by_interior + 4; // a pointer to the second word keeps nothing alive
    holder[2] = unscanned;
    unscanned[0] = only_in_unscanned;
    std::vector<void *> roots = {holder};
    collect_with_roots(roots);
    EXPECT_TRUE(is_live(holder));
    EXPECT_TRUE(is_live(by_head));
    EXPECT_TRUE(is_live(unscanned));
    EXPECT_FALSE(is_live(by_interior));
    // Its sole reference sits in a block that is alive but not scanned, so it is freed.
    EXPECT_FALSE(is_live(only_in_unscanned));
#if KT_ASAN
    EXPECT_TRUE(__asan_address_is_poisoned(by_interior)); // swept blocks are poisoned
    EXPECT_FALSE(__asan_address_is_poisoned(by_head));
#endif
}

TEST_F(Gc, ChainsDeeperThanTheMarkStackAreFullyMarked) {
    const int depth = 300;
    std::vector<void **> nodes;
    for (int i = 0; i < depth; ++i) {
        nodes.push_back((void **)gc_alloc(16, 0));
    }
    // Fan out at the top so the 64-entry stack overflows, then deep chains below.
    for (int i = 0; i + 1 < depth; ++i) {
        // Each node points to the next and, where there is one, to the node 100 further on. Node 0
        // thus leads to 1 and 100, and a single root reaches all 300 by many routes.
        nodes[i][0] = nodes[i + 1];
        if (i + 100 < depth) {
            nodes[i][1] = nodes[i + 100];
        }
    }
    std::vector<void *> roots = {nodes[0]};
    collect_with_roots(roots);
    for (int i = 0; i < depth; ++i) {
        ASSERT_TRUE(is_live(nodes[i])) << i;
    }
    // The links between the nodes are still in place, but with no root none of them keeps another
    // alive.
    roots.clear();
    collect_with_roots(roots);
    for (int i = 0; i < depth; ++i) {
        ASSERT_FALSE(is_live(nodes[i])) << i;
    }
}

TEST_F(Gc, ReallocShrinksGrowsInPlaceAndKeepsItsFlags) {
    void *p = gc_alloc(64, GC_ALLOC_FLAG_DO_NOT_COLLECT);
    void *after = gc_alloc(16, 0);
    gc_info_t before;
    gc_info(&before);
    EXPECT_EQ(gc_realloc(p, 16, false), p);
    gc_info_t shrunk;
    gc_info(&shrunk);
    // Shrinking from 64 to 16 bytes gives back three of the four blocks, 48 bytes.
    EXPECT_EQ(before.used - shrunk.used, 48u);
    EXPECT_EQ(gc_realloc(p, 64, false), p); // the three freed blocks follow it again
    // 96 bytes need six blocks and there are four before `after`. Refusal leaves the old block
    // valid, which the next call depends on.
    EXPECT_EQ(gc_realloc(p, 96, false), nullptr); // `after` blocks the way
    void *moved = gc_realloc(p, 96, true);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    // The do-not-scan flag moved with it: what it points to is not kept.
    ((void **)moved)[0] = after;
    std::vector<void *> roots = {moved};
    collect_with_roots(roots);
    EXPECT_TRUE(is_live(moved));
    EXPECT_FALSE(is_live(after));
}

// In-place growth up to the last block of an area must keep the finaliser pass inside the
// area's tables (the last-used block is the last block, not one past it).
TEST_F(Gc, GrowthToTheLastBlockKeepsTheLastUsedBlockInside) {
    kt_state_mem_area_t *area = &KT_STATE_MEM(area);
    // One table byte describes four blocks.
    size_t n_blocks = area->gc_alloc_table_byte_len * 4;
    void *first = gc_alloc(16, 0);
    // With one block taken by `first` and n - 3 here, two remain. Growing to n - 1 blocks uses
    // both, so the area is full and its last used index is n - 1.
    uint8_t *p = (uint8_t *)gc_alloc(16 * (n_blocks - 3), 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(gc_realloc(p, 16 * (n_blocks - 1), false), p);
    EXPECT_EQ(area->gc_last_used_block, n_blocks - 1);
    std::vector<void *> roots = {first};
    collect_with_roots(roots);
    EXPECT_TRUE(is_live(first));
    EXPECT_FALSE(is_live(p));
}

TEST_F(Gc, AgainstAShadowTableOfLiveAllocations) {
    std::mt19937 rng(1234);
    // What a live allocation should look like: the size asked for and the one byte value that
    // fills it.
    struct shadow {
        size_t bytes;
        uint8_t fill;
    };
    std::map<uint8_t *, shadow> live;
    std::vector<void *> roots;
    // The heap may report more than was asked, since sizes round up to 16. A wrong byte means that
    // blocks overlap, or that a move lost data.
    auto check = [&] {
        for (auto &[p, s] : live) {
            ASSERT_GE(gc_nbytes(p), s.bytes);
            for (size_t i = 0; i < s.bytes; ++i) {
                ASSERT_EQ(p[i], s.fill);
            }
        }
    };
    for (int step = 0; step < 4000; ++step) {
        int op = (int)(rng() % 10);
        // Of ten draws, five allocate, two free, two resize and one collects. With nothing live,
        // the free and resize draws collect as well.
        if (op < 5) {
            size_t bytes = 1 + rng() % 200;
            // The contents are random bytes, so the block is marked as not to be scanned;
            // otherwise a fill could pass for a pointer and keep garbage alive.
            uint8_t *p = (uint8_t *)gc_alloc(bytes, GC_ALLOC_FLAG_DO_NOT_COLLECT);
            if (p == nullptr) {
                continue;
            }
            ASSERT_EQ(live.count(p), 0u) << "overlap";
            uint8_t fill = (uint8_t)rng();
            std::memset(p, fill, bytes);
            live[p] = {bytes, fill};
        } else if (op < 7 && !live.empty()) {
            auto it = std::next(live.begin(), (long)(rng() % live.size()));
            gc_free(it->first);
            live.erase(it);
        } else if (op < 9 && !live.empty()) {
            auto it = std::next(live.begin(), (long)(rng() % live.size()));
            size_t bytes = 1 + rng() % 300;
            shadow s = it->second;
            uint8_t *q = (uint8_t *)gc_realloc(it->first, bytes, (rng() & 1) != 0);
            // A failed resize leaves the old block as it was, so its record stays too.
            if (q == nullptr) {
                continue;
            }
            // The old record goes before the new one is written. A resize in place returns the
            // same address, and erasing afterwards would remove the fresh entry.
            live.erase(it);
            if (bytes > s.bytes) {
                // Fills the gained bytes so that the block is uniform again and one fill value
                // still describes it.
                std::memset(q + s.bytes, s.fill, bytes - s.bytes);
            }
            live[q] = {bytes, s.fill};
        } else {
            // Keep a random half through explicit roots; the rest is garbage.
            roots.clear();
            std::map<uint8_t *, shadow> kept;
            for (auto &[p, s] : live) {
                if (rng() & 1) {
                    roots.push_back(p);
                    kept[p] = s;
                }
            }
            collect_with_roots(roots);
            for (auto &[p, s] : live) {
                // The sweep has to be exact in both directions: rooted blocks stay and the others
                // are freed.
                ASSERT_EQ(is_live(p), kept.count(p) == 1);
            }
            live.swap(kept);
        }
        check();
    }
}

TEST_F(Gc, GrowsFromThePortHeapThenFailsWithMemoryError) {
    KT_STATE_MEM(gc_auto_collect_enabled) = 1;
    size_t first_total;
    {
        gc_info_t info;
        gc_info(&info);
        first_total = info.total;
    }
    // Larger than the whole first area: the heap grows by an area from the port heap.
    void *big = gc_alloc(first_total + 1024, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(KT_STATE_MEM(area).next, nullptr);
    // Larger than the port heap can give: nothing, and MemoryError from the front end.
    EXPECT_EQ(gc_alloc(port_heap_get_largest_free_size() + 4096, 0), nullptr);
    kt_obj_t exc = kt_test_catch([] { m_malloc(512 * 1024); });
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
    // Filling everything ends in MemoryError, never a crash.
    exc = kt_test_catch([] {
        // Each block points to the previous one, and the newest hangs from sys_mutable, which the
        // collector treats as a root. No collection can reclaim anything, so the loop can end only
        // by raising.
        for (;;) {
            void **p = (void **)m_malloc(2048);
            p[0] = KT_STATE_VM(sys_mutable)[0] ? KT_OBJ_TO_PTR(KT_STATE_VM(sys_mutable)[0]) : nullptr;
            KT_STATE_VM(sys_mutable)[0] = KT_OBJ_FROM_PTR(p); // a chain rooted in the state
        }
    });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
    // Dropping the head turns the whole chain into garbage, which lets the collection below empty
    // the added areas.
    KT_STATE_VM(sys_mutable)[0] = KT_OBJ_NULL;
    std::vector<void *> no_roots;
    collect_with_roots(no_roots);
    EXPECT_EQ(KT_STATE_MEM(area).next, nullptr); // empty extra areas went back
}

TEST_F(Gc, LockedHeapRefusesAllocationAndFree) {
    void *p = gc_alloc(16, 0);
    gc_lock();
    EXPECT_EQ(gc_alloc(16, 0), nullptr);
    // While the heap is locked a free is ignored, not postponed: the block is still live after the
    // unlock.
    gc_free(p);
    gc_unlock();
    EXPECT_TRUE(is_live(p));
    gc_lock();
    kt_obj_t exc = kt_test_catch([] { m_malloc(16); });
    gc_unlock();
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_MemoryError);
}

TEST_F(Gc, ConservativeCollectionFindsRootsOnTheStack) {
    KT_STATE_MEM(gc_auto_collect_enabled) = 1;
    // volatile applies to the pointer itself, so it is really stored on the stack, where the scan
    // can find it.
    void *volatile on_stack = gc_alloc(16, 0);
    gc_collect();
    EXPECT_TRUE(is_live(on_stack));
}

// Uses no fixture, because it tears the heap down itself. The allocation runs in a child process
// whose exit code names the safe mode reason.
TEST(GcLifecycle, AllocationAfterTeardownEntersSafeMode) {
    kt_test_vm_init();
    gc_deinit();
    EXPECT_FALSE(gc_alloc_possible());
    EXPECT_EXIT(gc_alloc(16, 0), testing::ExitedWithCode(KT_TEST_RESET_EXIT_BASE + SAFE_MODE_GC_ALLOC_OUTSIDE_VM), "");
}

TEST(GcLifecycle, AreaSizeFormulaGivesTheBlocksAsked) {
    alignas(16) static uint8_t mem[64 * 1024];
    for (size_t blocks : {1u, 3u, 4u, 17u, 100u, 1000u, 3000u}) {
        // Every round sets up the heap afresh over the same memory, so the state left by the
        // previous size is cleared first.
        std::memset(&kt_state_ctx, 0, sizeof(kt_state_ctx));
        size_t bytes = gc_area_bytes_for_blocks(blocks);
        gc_init(mem, mem + 16);
        gc_add(mem, mem + bytes);
        // The area being measured is the one gc_add appended, hence the next one after the first.
        kt_state_mem_area_t *a = KT_STATE_MEM(area).next;
        EXPECT_GE(a->gc_alloc_table_byte_len * 4, blocks) << blocks;
        // The collect table holds one bit per block, rounded up to whole bytes, and must end
        // before the pool begins. For 17 blocks the allocation table needs at least 5 bytes, which
        // describe 20 blocks, and those take 3 bytes here.
        EXPECT_LE(a->gc_collect_table_start + (a->gc_alloc_table_byte_len * 4 + 7) / 8, a->gc_pool_start) << blocks;
    }
    std::memset(&kt_state_ctx, 0, sizeof(kt_state_ctx));
}

TEST_F(Gc, PystackAndStackGuardRaiseRuntimeErrors) {
    void *a = kt_pystack_alloc(3);
    void *b = kt_pystack_alloc(1);
    // A request for 3 bytes is rounded up to 8.
    EXPECT_EQ((char *)b - (char *)a, 8);
    // The frame stack is released down to the given address, so freeing `a` releases `b` with it.
    kt_pystack_free(a);
    EXPECT_EQ(kt_pystack_usage(), 0u);
    kt_obj_t exc = kt_test_catch([] { kt_pystack_alloc(1 << 20); });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_RuntimeError);
    size_t saved = KT_STATE_THREAD(stack_limit);
    // A limit of 16 bytes is already exceeded by the call that checks it. The saved limit goes
    // back before anything else runs, since later checks would fail as well.
    kt_stack_set_limit(16);
    exc = kt_test_catch([] { kt_cstack_check(); });
    kt_stack_set_limit(saved);
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_RecursionError);
}

namespace {

int finaliser_calls = 0;

// Runs as the __del__ of the test objects: it counts the call, checks that it receives just the
// object and that the locked heap gives out nothing, and then raises.
kt_obj_t raising_del_call(kt_obj_t fun, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)fun;
    (void)n_kw;
    (void)args;
    ++finaliser_calls;
    EXPECT_EQ(n_args, 1u);
    EXPECT_EQ(gc_alloc(16, 0), nullptr); // no allocation inside a finaliser
    kt_raise_msg(&kt_type_ValueError, KT_ERROR_TEXT("del failed"));
}

}  // namespace
// The finaliser is wired through constants: this type makes an object callable, the locals table
// binds that object to __del__, and finalised_type carries the table, so the collector finds it by
// looking up __del__.
KT_DEFINE_CONST_OBJ_TYPE(raising_del_type, KT_QSTR_callable, KT_TYPE_FLAG_NONE, call, raising_del_call);
namespace {
constinit const kt_obj_base_t raising_del_obj = {&raising_del_type};
KT_CONSTINIT const kt_rom_map_elem_t finalised_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___del__), KT_ROM_PTR(&raising_del_obj)},
};
KT_DEFINE_CONST_DICT(finalised_locals, finalised_locals_table);
}  // namespace
KT_DEFINE_CONST_OBJ_TYPE(finalised_type, KT_QSTR_object, KT_TYPE_FLAG_NONE, locals_dict, &finalised_locals);

TEST_F(Gc, AFinaliserThatRaisesIsReportedAndTheObjectFreed) {
    finaliser_calls = 0;
    kt_obj_base_t *a = (kt_obj_base_t *)kt_obj_malloc_with_finaliser_helper(16, &finalised_type);
    kt_obj_base_t *b = (kt_obj_base_t *)kt_obj_malloc_with_finaliser_helper(16, &finalised_type);
    std::vector<void *> roots = {b};
    // `a` is unreachable and is finalised once. Its exception is printed instead of reaching this
    // test, and the block is still freed.
    collect_with_roots(roots);
    EXPECT_EQ(finaliser_calls, 1);
    EXPECT_FALSE(is_live(a));
    EXPECT_TRUE(is_live(b));
    // Raised while the heap is locked, so it comes without its message.
    EXPECT_EQ(kt_test_take_console_output(), "ValueError: \r\n");
    // `b` was rooted and has not been finalised yet, so this brings the count to 2.
    gc_sweep_all(); // teardown runs the remaining finaliser
    EXPECT_EQ(finaliser_calls, 2);
}
