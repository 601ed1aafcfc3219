// The garbage-collected heap.
//
// Each area is laid out as: allocation table (2 bits a block), a zero gap byte that stops tail
// counting at the end of the table, finaliser table and collect table (1 bit a block each),
// and at the end the pool of 16-byte blocks.

#include "py/gc.h"

#include <cstring>

#include "py/gc_atb.h"

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/misc.h"
#include "py/obj.h"
#include "py/state.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/port_hooks.h"
#include "supervisor/shared/safe_mode.h"

#if KT_ASAN
#include <sanitizer/asan_interface.h>
// Under ASAN a pool is poisoned except for its allocated blocks, so code that hands out, frees or
// gives back blocks has to keep the poisoning in step.
#define GC_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define GC_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define GC_NO_SANITIZE __attribute__((no_sanitize_address))
#else
#define GC_POISON(p, n) ((void)(p), (void)(n))
#define GC_UNPOISON(p, n) ((void)(p), (void)(n))
#define GC_NO_SANITIZE
#endif

// Runs an unreachable object's __del__ (provided with the runtime's method lookup).
void kt_obj_run_finaliser(kt_obj_t obj);

namespace {

// An allocation is one head followed by zero or more tails. AT_MARK replaces AT_HEAD while a
// collection is under way and is turned back afterwards. AT_FREE must stay 0, since tables are
// cleared with memset.
enum : uint8_t { AT_FREE = 0, AT_HEAD = 1, AT_TAIL = 2, AT_MARK = 3 };

// Has to agree with KT_BYTES_PER_BLOCK: 1 << 4 is 16. The 64 pool bytes per table byte in
// setup_area rest on the same size.
constexpr size_t BLOCK_SHIFT = 4;
constexpr size_t BYTES_PER_BLOCK = KT_BYTES_PER_BLOCK;
constexpr size_t BLOCKS_PER_ATB = 4;

using area_t = kt_state_mem_area_t;

inline size_t area_blocks(const area_t *a) { return a->gc_alloc_table_byte_len * BLOCKS_PER_ATB; }

inline unsigned atb_get(const area_t *a, size_t block) { return gc_atb::get(a->gc_alloc_table_start, block); }
inline void atb_set(area_t *a, size_t block, unsigned kind) { gc_atb::set(a->gc_alloc_table_start, block, kind); }

// One bit a block, lowest bit first: block 13 is bit 5 of byte 1.
inline bool bit_get(const uint8_t *table, size_t block) { return (table[block / 8] >> (block & 7)) & 1; }
inline void bit_set(uint8_t *table, size_t block) { table[block / 8] |= (uint8_t)(1u << (block & 7)); }
inline void bit_clear(uint8_t *table, size_t block) { table[block / 8] &= (uint8_t)~(1u << (block & 7)); }

inline uint8_t *block_ptr(const area_t *a, size_t block) { return a->gc_pool_start + (block << BLOCK_SHIFT); }
// Rounds down to the block that holds p; p must lie in this area's pool, or the subtraction gives
// a meaningless index.
inline size_t block_of(const area_t *a, const void *p) {
    return (size_t)((const uint8_t *)p - a->gc_pool_start) >> BLOCK_SHIFT;
}

// This record lives in the runtime state; further areas keep theirs at the start of their own
// memory (see gc_add).
inline area_t *first_area() { return &KT_STATE_MEM(area); }

area_t *area_containing(const void *p) {
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        if ((const uint8_t *)p >= a->gc_pool_start && (const uint8_t *)p < a->gc_pool_end) {
            return a;
        }
    }
    return nullptr;
}

// Length in blocks of the allocation whose head is at block; stops at the gap byte.
size_t allocation_blocks(const area_t *a, size_t block) { return gc_atb::run_length(a->gc_alloc_table_start, block); }

// The bounds let verify_ptr turn down most words without walking the list, so they must be renewed
// whenever an area comes or goes: a pool outside them would not be marked. With no heap both are
// null and no pointer passes.
void update_pool_bounds() {
    uint8_t *lo = nullptr;
    uint8_t *hi = nullptr;
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        if (a->gc_pool_start == nullptr) {
            continue;
        }
        if (lo == nullptr || a->gc_pool_start < lo) {
            lo = a->gc_pool_start;
        }
        if (hi == nullptr || a->gc_pool_end > hi) {
            hi = a->gc_pool_end;
        }
    }
    KT_STATE_MEM(area_pool_min) = lo;
    KT_STATE_MEM(area_pool_max) = hi;
}

void setup_area(area_t *a, uint8_t *start, uint8_t *end) {
    // The pool is measured back from this rounded end, which is what makes each block 16-byte
    // aligned.
    end = (uint8_t *)((uintptr_t)end & ~(uintptr_t)(BYTES_PER_BLOCK - 1));
    size_t total = (size_t)(end - start);
    GC_UNPOISON(start, total); // the memory may have been a heap area before
    // 528 bits per ATB byte: 8 ATB + 4 FTB + 4 CTB + 512 pool, plus the gap byte. When A is odd
    // the two half-used bitmap bytes need one more byte than that count, so shrink until the
    // tables end before the pool.
    size_t atb_len = total > 1 ? ((total - 1) * 8) / 528 : 0;
    // Table bytes, then gap, then both bitmaps rounded up. For 67 bytes the estimate is 66 * 8 /
    // 528 = 1, but 4 bytes of tables and 64 of pool need 68, so the loop drops to 0; 68 bytes keep
    // 1.
    auto tables_bytes = [](size_t atb) { return atb + 1 + 2 * ((4 * atb + 7) / 8); };
    while (atb_len > 0 && tables_bytes(atb_len) + 64 * atb_len > total) {
        --atb_len;
    }
    size_t ftb_len = (4 * atb_len + 7) / 8;
    a->next = nullptr;
    a->gc_alloc_table_start = start;
    a->gc_alloc_table_byte_len = atb_len;
    a->gc_finaliser_table_start = start + atb_len + 1;
    a->gc_collect_table_start = a->gc_finaliser_table_start + ftb_len;
    a->gc_pool_start = end - 64 * atb_len;
    a->gc_pool_end = end;
    a->gc_last_free_atb_index = 0;
    a->gc_last_used_block = 0;
    // Clears the gap byte and both bitmaps along with the allocation table: all blocks start free,
    // with no finaliser.
    std::memset(start, 0, tables_bytes(atb_len));
    GC_POISON(a->gc_pool_start, (size_t)(a->gc_pool_end - a->gc_pool_start));
}

// A candidate root: inside some pool, block aligned.
GC_NO_SANITIZE inline area_t *verify_ptr(const void *p) {
    // An address that is not the start of a block is not taken as a reference, so a pointer into
    // the middle of an object does not keep it alive.
    if (((uintptr_t)p & (BYTES_PER_BLOCK - 1)) != 0 || (const uint8_t *)p < KT_STATE_MEM(area_pool_min) ||
        (const uint8_t *)p >= KT_STATE_MEM(area_pool_max)) {
        return nullptr;
    }
    return area_containing(p);
}

// Marks a candidate word; pushes it when its contents still need a look.
GC_NO_SANITIZE inline void mark_candidate(void *p, size_t *sp) {
    area_t *a = verify_ptr(p);
    if (a == nullptr) {
        return;
    }
    size_t block = block_of(a, p);
    // Free blocks, tails and allocations already marked end here; the last case is what stops
    // cycles.
    if (atb_get(a, block) != AT_HEAD) {
        return;
    }
    // Marked before it is pushed, so the same block cannot be pushed twice.
    atb_set(a, block, AT_MARK);
    if (*sp < KT_GC_STACK_SIZE) {
        KT_STATE_MEM(gc_block_stack)[*sp] = block;
        KT_STATE_MEM(gc_area_stack)[*sp] = a;
        ++*sp;
    } else {
        // The block stays marked but its contents are unread; mark_overflowed finds it again by
        // its mark.
        KT_STATE_MEM(gc_stack_overflow) = 1;
    }
}

// Depth-first marking with the fixed stack; never recurses on the machine stack.
GC_NO_SANITIZE void mark_subtree(area_t *a, size_t block) {
    // Each call uses the shared stack arrays from index 0, so one call must not start inside
    // another.
    size_t sp = 0;
    for (;;) {
        // Allocations made with GC_ALLOC_FLAG_DO_NOT_COLLECT are kept by their mark but not
        // searched for pointers.
        if (bit_get(a->gc_collect_table_start, block)) {
            // The search is conservative: each pointer-sized word of the blocks is tried, four to
            // a block with 4-byte pointers, whatever the object really stores there.
            size_t n_words = allocation_blocks(a, block) * (BYTES_PER_BLOCK / sizeof(void *));
            void **words = (void **)block_ptr(a, block);
            for (size_t i = 0; i < n_words; ++i) {
                mark_candidate(words[i], &sp);
            }
        }
        if (sp == 0) {
            break;
        }
        --sp;
        block = KT_STATE_MEM(gc_block_stack)[sp];
        a = KT_STATE_MEM(gc_area_stack)[sp];
    }
}

inline size_t last_block_to_visit(const area_t *a) {
    size_t n = area_blocks(a);
    // The index is 0 both for an area with nothing allocated and for one using only block 0, so
    // callers must still look at the table.
    return a->gc_last_used_block < n ? a->gc_last_used_block : (n == 0 ? 0 : n - 1);
}

void run_finalisers() {
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        if (area_blocks(a) == 0) {
            continue;
        }
        size_t last = last_block_to_visit(a);
        for (size_t byte = 0; byte <= last / 8; ++byte) {
            // The byte is copied, so each block's kind is read afresh below: an earlier finaliser
            // may have freed the block, as gc_free still works during a collection.
            uint8_t bits = a->gc_finaliser_table_start[byte];
            for (size_t bit = 0; bits != 0 && bit < 8; ++bit, bits >>= 1) {
                size_t block = byte * 8 + bit;
                // Marking is over by now, so a block that is still AT_HEAD was not reached;
                // reachable ones are AT_MARK and keep their finaliser bit.
                if (!(bits & 1) || block > last || atb_get(a, block) != AT_HEAD) {
                    continue;
                }
                kt_obj_base_t *obj = (kt_obj_base_t *)block_ptr(a, block);
                // New blocks are zeroed, so an allocation whose type was not yet stored shows null
                // here and has nothing to run.
                if (obj->type != nullptr) {
                    kt_obj_run_finaliser(KT_OBJ_FROM_PTR(obj));
                }
                // Cleared even when nothing ran, so that a later owner of the block does not
                // inherit the finaliser.
                bit_clear(a->gc_finaliser_table_start, block);
            }
        }
    }
}

// Frees the unmarked allocations of one area and unmarks the rest, a table byte at a time
// (whole words of free blocks, or of tails, at once); returns whether any allocation was kept.
bool sweep_area(area_t *a) {
    uint8_t *atb = a->gc_alloc_table_start;
    // Carries over from one table byte to the next whether the current run of tails belongs to a
    // freed head, since an allocation may span many bytes.
    bool freeing = false;
    bool any_used = false;
    size_t new_last_used = 0;
    // Table bytes up to the last used block: block 9 lies in byte 2, so three bytes are swept.
    size_t end_byte = area_blocks(a) == 0 ? 0 : last_block_to_visit(a) / 4 + 1;
    for (size_t i = 0; i < end_byte;) {
        if ((i & 3) == 0 && i + 4 <= end_byte) {
            uint32_t word = gc_atb::load_word(atb, i);
            // No tail directly follows a free block, so the next block in use is a head that sets
            // freeing anew; it can stay as it is here.
            if (word == 0) {
                i += 4;
                continue;
            }
            // Sixteen tails share the fate of their head, which was settled in an earlier byte.
            if (word == gc_atb::ALL_TAILS_WORD) {
                if (freeing) {
                    std::memset(atb + i, 0, 4);
                    GC_POISON(block_ptr(a, i * 4), 16 * BYTES_PER_BLOCK);
                } else {
                    new_last_used = i * 4 + 15;
                }
                i += 4;
                continue;
            }
        }
        // The index is the four kinds in this byte, plus 0x100 when its leading tails belong to a
        // freed allocation. The entry gives the new byte and the state to carry into the next one.
        const gc_atb::sweep_step &step = gc_atb::sweep_table[atb[i] | (freeing ? 0x100 : 0)];
        atb[i] = step.out;
        freeing = step.freeing;
        any_used = any_used || step.marked;
        // Negative when nothing in this byte was kept, which leaves the earlier position standing.
        if (step.last_kept >= 0) {
            new_last_used = i * 4 + (size_t)step.last_kept;
        }
        for (unsigned j = 0; KT_ASAN && j < 4; ++j) {
            if ((step.freed >> j) & 1) {
                GC_POISON(block_ptr(a, i * 4 + j), BYTES_PER_BLOCK);
            }
        }
        ++i;
    }
    // Moves back to the last block kept, so that later finaliser and sweep passes cover no more of
    // the table than they must.
    a->gc_last_used_block = new_last_used;
    return any_used;
}

void sweep() {
    area_t *prev = nullptr;
    for (area_t *a = first_area(); a != nullptr;) {
        // Read before port_free, because the record lies inside the memory being given back.
        area_t *next = a->next;
        bool any_used = sweep_area(a);
        // The first area's memory did not come from port_malloc and its record is in the state, so
        // it stays even when empty. It also makes prev non-null for the areas after it.
        if (a != first_area() && !any_used) {
            prev->next = next;
            GC_UNPOISON(a->gc_pool_start, (size_t)(a->gc_pool_end - a->gc_pool_start));
            port_free(a);
        } else {
            prev = a;
        }
        a = next;
    }
    update_pool_bounds();
}

GC_NO_SANITIZE __attribute__((noinline)) void collect_registers_and_stack() {
    // The callee-saved registers may hold the only reference to an object; spill them where
    // the stack scan sees them.
    void *regs[10] = {};
#if defined(__i386__)
    // regs is only an input operand, so the memory clobber is what tells the compiler that the
    // array was written.
    __asm__ volatile(
        "movl %%ebx, 0(%0)\n\t"
        "movl %%esi, 4(%0)\n\t"
        "movl %%edi, 8(%0)\n\t"
        "movl %%ebp, 12(%0)\n\t"
        "movl %%esp, 16(%0)\n\t"
        :
        : "r"(regs)
        : "memory");
#elif defined(__arm__)
    __asm__ volatile("stmia %0, {r4-r11}" : : "r"(regs) : "memory");
#endif
    // regs sits in the innermost frame and the stack grows down, so the words from regs up to
    // stack_top cover the spilled registers and the callers' frames. Without a stack_top nothing
    // is scanned.
    char *top = KT_STATE_THREAD(stack_top);
    if (top != nullptr && (char *)regs < top) {
        gc_collect_root(regs, (size_t)(top - (char *)regs) / sizeof(void *));
    }
}

bool find_free_run(area_t *a, size_t from_atb, size_t n_blocks, size_t *end_block) {
    // A failed search is remembered as area, table index and size. A later search there for as
    // many blocks or more can stop at that index: after a failure for 8 blocks from byte 20, one
    // for 10 from byte 5 has only the stretch before byte 20 to try.
    bool known = KT_STATE_MEM(gc_run_fail_area) == a && n_blocks >= KT_STATE_MEM(gc_run_fail_blocks);
    size_t stop = known ? KT_STATE_MEM(gc_run_fail_atb_index) : SIZE_MAX;
    if (gc_atb::find_free_run(a->gc_alloc_table_start, from_atb, a->gc_alloc_table_byte_len, n_blocks, stop,
                              end_block)) {
        return true;
    }
    // Replaced by an unrelated failure, or extended downwards when this search began earlier. A
    // known failure that began at or past the old index adds nothing.
    if (!known || from_atb < stop) {
        KT_STATE_MEM(gc_run_fail_area) = a;
        KT_STATE_MEM(gc_run_fail_atb_index) = from_atb;
        KT_STATE_MEM(gc_run_fail_blocks) = n_blocks;
    }
    return false;
}

size_t total_blocks() {
    size_t n = 0;
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        n += area_blocks(a);
    }
    return n;
}

// Borrows a further area from the port heap, about the size of the heap so far.
bool grow_heap(size_t n_blocks) {
    size_t needed = gc_area_bytes_for_blocks(n_blocks);
    // The new area has to come from one piece, so the limit is the port heap's largest free block,
    // not its total.
    size_t available = gc_get_max_new_split();
    if (needed > available) {
        return false;
    }
    // Asking for as much as the heap already has roughly doubles it. With 100 blocks in use as
    // heap and 10 wanted, needed is 256 bytes but 1712 are asked for, or fewer if the port heap
    // has less.
    size_t size = gc_area_bytes_for_blocks(total_blocks());
    if (size < needed) {
        size = needed;
    }
    if (size > available) {
        size = available;
    }
    void *mem = port_malloc(size, false);
    if (mem == nullptr) {
        return false;
    }
    gc_add(mem, (uint8_t *)mem + size);
    return true;
}

// Inlined so that the one-block allocation has its sizes as constants.
inline __attribute__((always_inline)) void *take_run(area_t *a, size_t end_block, size_t n_blocks,
                                                      unsigned int flags) {
    // end_block is inclusive: a run of 3 ending at block 11 starts at 9.
    size_t start = end_block + 1 - n_blocks;
    if (n_blocks == 1) {
        KT_STATE_MEM(gc_last_free_area) = a;
        // The index is of the table byte holding the next block: after block 9 it is 2, so blocks
        // 10 and 11 are still seen. Single blocks and longer runs keep separate positions, so a
        // long run does not make the search skip the small holes before it.
        a->gc_last_free_atb_index = (end_block + 1) / 4;
    } else {
        KT_STATE_MEM(gc_run_hint_area) = a;
        KT_STATE_MEM(gc_run_hint_atb_index) = (end_block + 1) / 4;
    }
    if (a->gc_last_used_block < end_block) {
        a->gc_last_used_block = end_block;
    }
    atb_set(a, start, AT_HEAD);
    gc_atb::fill(a->gc_alloc_table_start, start + 1, end_block + 1, AT_TAIL);
    uint8_t *p = block_ptr(a, start);
    GC_UNPOISON(p, n_blocks * BYTES_PER_BLOCK);
    // Old contents would otherwise look like references to the conservative marking and keep dead
    // objects alive. run_finalisers also relies on a null type in objects not yet filled in.
    std::memset(p, 0, n_blocks * BYTES_PER_BLOCK);
    if (flags & GC_ALLOC_FLAG_HAS_FINALISER) {
        bit_set(a->gc_finaliser_table_start, start);
    }
    // Written either way, because freeing a block leaves its old collect bit in the table.
    if (flags & GC_ALLOC_FLAG_DO_NOT_COLLECT) {
        bit_clear(a->gc_collect_table_start, start);
    } else {
        bit_set(a->gc_collect_table_start, start);
    }
    return p;
}

void free_blocks(area_t *a, size_t from, size_t to_exclusive) {
    gc_atb::fill(a->gc_alloc_table_start, from, to_exclusive, AT_FREE);
    GC_POISON(block_ptr(a, from), (to_exclusive - from) * BYTES_PER_BLOCK);
    // Allocation searches only go forward through the list, and this area may come before the
    // current one, so they restart from the first.
    if (KT_STATE_MEM(gc_last_free_area) != a) {
        KT_STATE_MEM(gc_last_free_area) = first_area();
    }
    // Keeps the rule that no free block lies before the index; searches start there and would miss
    // this one.
    if (from / 4 < a->gc_last_free_atb_index) {
        a->gc_last_free_atb_index = from / 4;
    }
    // Runs freed just below where the next allocation of several blocks would look (scratch
    // space given back at once) are taken again at once; older holes wait for the search to wrap
    // round, so it does not step over everything allocated since each time one is freed.
    size_t hint = KT_STATE_MEM(gc_run_hint_atb_index);
    // With the hint at byte 10, freeing blocks 32 to 37 moves it to 8, as (38 + 3) / 4 reaches 10.
    // Freeing 32 to 35 gives only 9 and leaves it alone.
    if (KT_STATE_MEM(gc_run_hint_area) == a && from / 4 < hint && (to_exclusive + 3) / 4 >= hint) {
        KT_STATE_MEM(gc_run_hint_atb_index) = from / 4;
    }
    // The freed blocks reach into the stretch remembered as having no long enough run, so that no
    // longer holds.
    if (KT_STATE_MEM(gc_run_fail_area) == a && to_exclusive > 4 * KT_STATE_MEM(gc_run_fail_atb_index)) {
        KT_STATE_MEM(gc_run_fail_area) = nullptr;
    }
}

void forget_run_hint() {
    KT_STATE_MEM(gc_run_hint_area) = nullptr;
    KT_STATE_MEM(gc_run_hint_atb_index) = 0;
    KT_STATE_MEM(gc_run_fail_area) = nullptr;
}

// Several blocks: first from where the last such allocation ended, then first fit.
bool find_free_run_from_hint(size_t n_blocks, area_t **area, size_t *end_block) {
    area_t *a = KT_STATE_MEM(gc_run_hint_area);
    // A null area means no longer run was placed since the hint was last forgotten. Single blocks
    // follow gc_last_free_atb_index instead.
    if (n_blocks == 1 || a == nullptr) {
        return false;
    }
    size_t from = KT_STATE_MEM(gc_run_hint_atb_index);
    // There is nothing free before that index, so a hint that lies lower can skip ahead.
    if (from < a->gc_last_free_atb_index) {
        from = a->gc_last_free_atb_index;
    }
    *area = a;
    return find_free_run(a, from, n_blocks, end_block);
}

} // namespace

size_t gc_area_bytes_for_blocks(size_t n_blocks) {
    // Keeps the sums below from wrapping round to a small size; grow_heap then finds the result
    // larger than what is available.
    if (n_blocks > SIZE_MAX / 32) {
        return SIZE_MAX & ~(size_t)(BYTES_PER_BLOCK - 1); // more than any port heap holds
    }
    // Whole table bytes only, so the count goes up to a multiple of four: 5 blocks count as 8, and
    // the size is 128 + 2 + 2 + 68 = 200, rounded down to 192.
    size_t b = (n_blocks + 3) & ~(size_t)3;
    size_t size = 16 * b + b / 4 + 2 * ((b + 7) / 8) + 68;
    return size & ~(size_t)(BYTES_PER_BLOCK - 1);
}

// setup_area clears next, so the list starts again with this one area; areas added earlier are not
// given back here.
void gc_init(void *start, void *end) {
    setup_area(first_area(), (uint8_t *)start, (uint8_t *)end);
    KT_STATE_THREAD(gc_lock_depth) = 0;
    KT_STATE_MEM(gc_last_free_area) = first_area();
    KT_STATE_MEM(gc_auto_collect_enabled) = 1;
    KT_STATE_MEM(gc_stack_overflow) = 0;
    forget_run_hint();
    update_pool_bounds();
}

// The record takes the first bytes of the memory given and the tables and pool get the rest. The
// area goes to the end of the list, so list order says nothing about addresses.
void gc_add(void *start, void *end) {
    area_t *a = (area_t *)start;
    setup_area(a, (uint8_t *)start + sizeof(area_t), (uint8_t *)end);
    area_t *last = first_area();
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = a;
    update_pool_bounds();
}

void gc_deinit() {
    // Comes first because finalisers need a standing heap; it also returns the added areas to the
    // port heap. Clearing the record afterwards is what makes gc_alloc_possible false.
    gc_sweep_all();
    area_t *a = first_area();
    if (a->gc_pool_start != nullptr) {
        GC_UNPOISON(a->gc_pool_start, (size_t)(a->gc_pool_end - a->gc_pool_start)); // back to its owner
    }
    std::memset(first_area(), 0, sizeof(area_t));
    KT_STATE_MEM(gc_last_free_area) = first_area();
    forget_run_hint();
    update_pool_bounds();
}

// Counts in twos because bit 0 of the depth stands for a collection in progress. That lets gc_free
// tell the two apart: it works at depth 1, so finalisers can free, but not under gc_lock.
void gc_lock() { KT_STATE_THREAD(gc_lock_depth) += 2; }
void gc_unlock() { KT_STATE_THREAD(gc_lock_depth) -= 2; }
bool gc_is_locked() { return KT_STATE_THREAD(gc_lock_depth) != 0; }
bool gc_alloc_possible() { return first_area()->gc_pool_start != nullptr; }
size_t gc_get_max_new_split() { return port_heap_get_largest_free_size(); }

bool gc_ptr_on_heap(const void *ptr) { return area_containing(ptr) != nullptr; }

void *gc_alloc(size_t n_bytes, unsigned int flags) {
    size_t n_blocks = (n_bytes + BYTES_PER_BLOCK - 1) >> BLOCK_SHIFT;
    // Near SIZE_MAX the rounding above wraps, so the size itself is tested before n_blocks is
    // used. Zero bytes give null; 17 bytes take two blocks.
    if (n_blocks == 0 || n_bytes > SIZE_MAX - BYTES_PER_BLOCK || KT_STATE_THREAD(gc_lock_depth) != 0) {
        return nullptr;
    }
    // A torn-down heap keeps its record cleared: allocating now is a fault of the caller.
    if (!gc_alloc_possible()) {
        reset_into_safe_mode(SAFE_MODE_GC_ALLOC_OUTSIDE_VM);
    }
#if !KETCH_GC_STRESS
    // Most allocations are of one block, found at or after where the last one was.
    if (n_blocks == 1) {
        area_t *a = KT_STATE_MEM(gc_last_free_area);
        size_t block;
        if (gc_atb::find_free_block(a->gc_alloc_table_start, a->gc_last_free_atb_index, a->gc_alloc_table_byte_len,
                                    &block)) {
            return take_run(a, block, 1, flags);
        }
    }
#endif
    // With automatic collection off this starts as true, so a full heap goes straight to growing.
    bool collected = KT_STATE_MEM(gc_auto_collect_enabled) == 0;
    bool added = false;
#if KETCH_GC_STRESS
    if (!collected) {
        gc_collect();
    }
#endif
    for (;;) {
        area_t *hinted;
        size_t hinted_end;
        if (find_free_run_from_hint(n_blocks, &hinted, &hinted_end)) {
            return take_run(hinted, hinted_end, n_blocks, flags);
        }
        // Starting at gc_last_free_area loses nothing: it moves on only when the areas before it
        // have no free block, and free_blocks sets it back.
        for (area_t *a = KT_STATE_MEM(gc_last_free_area); a != nullptr; a = a->next) {
            size_t end_block;
            if (find_free_run(a, a->gc_last_free_atb_index, n_blocks, &end_block)) {
                return take_run(a, end_block, n_blocks, flags);
            }
            if (n_blocks == 1) {
                // Single-block searches then pass over this area at once until free_blocks lowers
                // the index.
                a->gc_last_free_atb_index = a->gc_alloc_table_byte_len; // nothing free in this area
            }
        }
        // One collection is tried before the heap grows, then the whole search runs again, since
        // the collection has reset the positions.
        if (!collected) {
            gc_collect();
            collected = true;
            continue;
        }
        // The heap grows at most once per call; the next round reaches the new area at the end of
        // the list.
        if (added || !grow_heap(n_blocks)) {
            return nullptr;
        }
        added = true;
    }
}

void gc_free(void *ptr) {
    // Under gc_lock the call does nothing, and the block stays allocated until a later gc_free or
    // collection.
    if (ptr == nullptr || KT_STATE_THREAD(gc_lock_depth) >= 2) {
        return;
    }
    area_t *a = area_containing(ptr);
    if (a == nullptr || ((uintptr_t)ptr & (BYTES_PER_BLOCK - 1)) != 0) {
        return;
    }
    size_t block = block_of(a, ptr);
    if (atb_get(a, block) != AT_HEAD) {
        return; // not the start of a live allocation
    }
    // An explicit free does not run __del__, and the bit must not pass to the next owner of the
    // block.
    bit_clear(a->gc_finaliser_table_start, block);
    free_blocks(a, block, block + allocation_blocks(a, block));
}

// Gives the room in whole blocks, not the size asked for: 32 for an allocation of 17 bytes. Marked
// blocks count too, so it also works during a collection.
size_t gc_nbytes(const void *ptr) {
    area_t *a = area_containing(ptr);
    if (a == nullptr || ((uintptr_t)ptr & (BYTES_PER_BLOCK - 1)) != 0) {
        return 0;
    }
    size_t block = block_of(a, ptr);
    unsigned kind = atb_get(a, block);
    if (kind != AT_HEAD && kind != AT_MARK) {
        return 0;
    }
    return allocation_blocks(a, block) * BYTES_PER_BLOCK;
}

void *gc_realloc(void *ptr, size_t n_bytes, bool allow_move) {
    if (ptr == nullptr) {
        return gc_alloc(n_bytes, 0);
    }
    // Shrinking to nothing is a free, so null here does not mean failure; for other sizes null
    // leaves the old allocation as it was.
    if (n_bytes == 0) {
        gc_free(ptr);
        return nullptr;
    }
    if (KT_STATE_THREAD(gc_lock_depth) != 0 || n_bytes > SIZE_MAX - BYTES_PER_BLOCK) {
        return nullptr;
    }
    area_t *a = area_containing(ptr);
    if (a == nullptr || ((uintptr_t)ptr & (BYTES_PER_BLOCK - 1)) != 0) {
        return nullptr;
    }
    size_t block = block_of(a, ptr);
    if (atb_get(a, block) != AT_HEAD) {
        return nullptr;
    }
    size_t new_blocks = (n_bytes + BYTES_PER_BLOCK - 1) >> BLOCK_SHIFT;
    size_t n_area = area_blocks(a);
    // cur counts the allocation's own blocks and n_free the free ones right behind it, only as far
    // as needed. Growing from 3 blocks to 5 stops at the second free block, when 3 + 2 reaches 5.
    size_t cur = 1;
    size_t n_free = 0;
    for (size_t b = block + 1; b < n_area; ++b) {
        unsigned kind = atb_get(a, b);
        if (kind == AT_TAIL && n_free == 0) {
            ++cur;
        } else if (kind == AT_FREE) {
            if (cur + ++n_free >= new_blocks) {
                break;
            }
        } else {
            break;
        }
    }
    // The size changed only within the last block, as from 20 to 30 bytes.
    if (new_blocks == cur) {
        return ptr;
    }
    if (new_blocks < cur) {
        // Only tails are given back; the head and its finaliser and collect bits stay in place.
        free_blocks(a, block + new_blocks, block + cur);
        return ptr;
    }
    if (cur + n_free >= new_blocks) {
        // Grows in place. The search positions need no change, because taking blocks cannot create
        // a free one before them.
        gc_atb::fill(a->gc_alloc_table_start, block + cur, block + new_blocks, AT_TAIL);
        // Inclusive: the last block now in use.
        if (a->gc_last_used_block < block + new_blocks - 1) {
            a->gc_last_used_block = block + new_blocks - 1;
        }
        uint8_t *grown = block_ptr(a, block + cur);
        GC_UNPOISON(grown, (new_blocks - cur) * BYTES_PER_BLOCK);
        // Only the added blocks are cleared, matching what gc_alloc promises for new memory.
        std::memset(grown, 0, (new_blocks - cur) * BYTES_PER_BLOCK);
        return ptr;
    }
    if (!allow_move) {
        return nullptr;
    }
    // The copy must have the same finaliser and collect bits, or the moved object would lose its
    // __del__ or have its pointers ignored.
    unsigned int flags = 0;
    if (bit_get(a->gc_finaliser_table_start, block)) {
        flags |= GC_ALLOC_FLAG_HAS_FINALISER;
    }
    if (!bit_get(a->gc_collect_table_start, block)) {
        flags |= GC_ALLOC_FLAG_DO_NOT_COLLECT;
    }
    // May run a collection, so the old block has to be reachable, if only through ptr on the
    // machine stack.
    void *moved = gc_alloc(n_bytes, flags);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, ptr, cur * BYTES_PER_BLOCK);
    // Clears the old finaliser bit as well, so __del__ is left to the moved object alone.
    gc_free(ptr);
    return moved;
}

void gc_collect_start() {
    // From here gc_alloc returns null, so the heap cannot gain blocks while marks are incomplete.
    // gc_collect_end or gc_unmark must follow to clear the bit.
    KT_STATE_THREAD(gc_lock_depth) |= 1;
    KT_STATE_MEM(gc_stack_overflow) = 0;
    void **state_start = (void **)KT_STATE_ROOTS_START;
    void **state_end = (void **)KT_STATE_ROOTS_END;
    gc_collect_root(state_start, (size_t)(state_end - state_start));
    uint8_t *py_start = KT_STATE_THREAD(pystack_start);
    uint8_t *py_cur = KT_STATE_THREAD(pystack_cur);
    // Only the part of the Python stack in use is scanned; what lies past pystack_cur is stale and
    // could keep dead objects.
    if (py_start != nullptr && py_cur > py_start) {
        gc_collect_root((void **)py_start, (size_t)(py_cur - py_start) / sizeof(void *));
    }
}

GC_NO_SANITIZE void gc_collect_root(void **ptrs, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        void *p = ptrs[i];
        area_t *a = verify_ptr(p);
        if (a == nullptr) {
            continue;
        }
        size_t block = block_of(a, p);
        // Each root's subtree is finished before the next root, so later roots often find their
        // target marked and skip it.
        if (atb_get(a, block) == AT_HEAD) {
            atb_set(a, block, AT_MARK);
            mark_subtree(a, block);
        }
    }
}

void gc_collect_ptr(void *ptr) { gc_collect_root(&ptr, 1); }

size_t gc_collections() { return KT_STATE_MEM(gc_collections); }

namespace {

// Marks what the fixed mark stack had no room for, from the marked blocks.
void mark_overflowed() {
    // A pass may overflow again, hence the loop. It ends because each overflow comes with a newly
    // marked block, and there are only so many.
    while (KT_STATE_MEM(gc_stack_overflow)) {
        KT_STATE_MEM(gc_stack_overflow) = 0;
        for (area_t *a = first_area(); a != nullptr; a = a->next) {
            size_t n = area_blocks(a);
            for (size_t block = 0; block < n; ++block) {
                // Whole table words without a mark are passed over at once.
                if ((block & 15) == 0 && block + 16 <= n &&
                    gc_atb::mark_mask(gc_atb::load_word(a->gc_alloc_table_start, block / 4)) == 0) {
                    // Together with the loop's own increment this moves on 16 blocks, one table
                    // word.
                    block += 15;
                    continue;
                }
                if (atb_get(a, block) == AT_MARK) {
                    // Scanning a block again does no harm: children already marked are skipped,
                    // and only the missed ones are followed.
                    mark_subtree(a, block);
                }
            }
        }
    }
}

} // namespace

void gc_collect_end() {
    mark_overflowed();
    // Runs after marking, which tells what is unreachable, and before the sweep, while those
    // objects and what they point to are still intact.
    run_finalisers();
    mark_overflowed(); // a finaliser may have kept an object for later (gc_collect_ptr)
    sweep();
    // The sweep may have returned the area these positions pointed to, and has opened holes before
    // them, so searches start over from the beginning.
    KT_STATE_MEM(gc_last_free_area) = first_area();
    forget_run_hint();
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        a->gc_last_free_atb_index = 0;
    }
    ++KT_STATE_MEM(gc_collections);
    // Only the collection bit goes; any gc_lock held by the caller remains in force.
    KT_STATE_THREAD(gc_lock_depth) &= (uint16_t)~1u;
}

// Marks from the roots other than the stack and registers, and leaves the marks and the lock bit
// set so that gc_is_marked can be asked. gc_unmark has to follow before allocation works again.
void gc_mark_without_machine_stack() {
    gc_collect_start();
    port_gc_collect();
    background_callback_gc_collect();
    mark_overflowed();
}

// Tells something only between marking and gc_unmark or the sweep. ptr must be the start of an
// allocation; an address inside one gives false.
bool gc_is_marked(const void *ptr) {
    area_t *a = verify_ptr((void *)ptr);
    return a != nullptr && atb_get(a, block_of(a, ptr)) == AT_MARK;
}

// Ends a marking without freeing anything. A mark left behind would make gc_free and gc_realloc
// turn the block away.
void gc_unmark() {
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        size_t n = area_blocks(a);
        for (size_t block = 0; block < n; ++block) {
            if (atb_get(a, block) == AT_MARK) {
                atb_set(a, block, AT_HEAD);
            }
        }
    }
    KT_STATE_THREAD(gc_lock_depth) &= (uint16_t)~1u;
}

// With no root marked, all allocations count as unreachable: their finalisers run and they are
// freed, save what a finaliser marks through gc_collect_ptr. The lock bit is set here because
// gc_collect_start is not called.
void gc_sweep_all() {
    KT_STATE_THREAD(gc_lock_depth) |= 1;
    KT_STATE_MEM(gc_stack_overflow) = 0;
    gc_collect_end();
}

void gc_collect() {
    // Root marking may come in pieces, but all of it must be done before gc_collect_end, which
    // frees whatever has no mark.
    gc_collect_start();
    collect_registers_and_stack();
    port_gc_collect();
    background_callback_gc_collect();
    gc_collect_end();
}

void gc_info(gc_info_t *info) {
    std::memset(info, 0, sizeof(*info));
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        size_t n = area_blocks(a);
        info->total += (size_t)(a->gc_pool_end - a->gc_pool_start);
        // Starts again for each area, since a free run cannot cross from one to the next.
        size_t run_free = 0;
        for (size_t block = 0; block < n;) {
            unsigned kind = atb_get(a, block);
            if (kind == AT_FREE) {
                ++info->free;
                if (++run_free > info->max_free) {
                    info->max_free = run_free;
                }
                ++block;
                continue;
            }
            run_free = 0;
            size_t len = (kind == AT_TAIL) ? 1 : allocation_blocks(a, block);
            info->used += len;
            if (kind != AT_TAIL) {
                if (len == 1) {
                    ++info->num_1block;
                } else if (len == 2) {
                    ++info->num_2block;
                }
                if (len > info->max_block) {
                    info->max_block = len;
                }
            }
            block += len;
        }
    }
    // Only used and free become bytes here; max_free and max_block stay in blocks, while total was
    // in bytes from the start.
    info->used *= BYTES_PER_BLOCK;
    info->free *= BYTES_PER_BLOCK;
    info->max_new_split = gc_get_max_new_split();
}

void gc_dump_alloc_table(void (*print)(const char *text, size_t len)) {
    // Indexed by block kind, so the order must follow the AT_ values.
    static const char kinds[4] = {'.', 'h', 't', 'm'};
    for (area_t *a = first_area(); a != nullptr; a = a->next) {
        // Room for 64 blocks and the newline; there is no NUL, so print must go by the length.
        char line[65];
        size_t n = area_blocks(a);
        for (size_t block = 0; block < n; block += 64) {
            size_t k = 0;
            for (; k < 64 && block + k < n; ++k) {
                line[k] = kinds[atb_get(a, block + k)];
            }
            line[k++] = '\n';
            print(line, k);
        }
        print("\n", 1);
    }
}
