// Two-level segregated fit. Every block starts with an 8-byte header (size with flags, link to
// the physically previous block); free blocks keep their free-list links in the payload. A pool
// ends with a zero-size used sentinel, so merging never runs off its end.

#include "lib/tlsf/tlsf.h"

#include <cstdint>
#include <cstring>

namespace {

// Allocates variable-sized blocks from caller-supplied memory in bounded time. Free blocks hang in
// lists by size class, and two levels of bitmaps find a non-empty list without searching.
// tlsf_malloc takes a block from such a list and trims the surplus; tlsf_free merges a block with
// its free neighbours before listing it again, so two free blocks never lie side by side. Nothing
// here locks, so calls on one allocator must not overlap.
constexpr size_t ALIGN = 8;
constexpr unsigned SL_LOG2 = 5;
constexpr unsigned SL_COUNT = 1u << SL_LOG2;
constexpr unsigned FL_SHIFT = SL_LOG2 + 3;          // sizes below 256 share the first list
constexpr size_t SMALL_BLOCK = (size_t)1 << FL_SHIFT;
constexpr unsigned FL_MAX = 30;                     // blocks up to 1 GiB
constexpr unsigned FL_COUNT = FL_MAX - FL_SHIFT + 1;

constexpr size_t FLAG_FREE = 1;
[[maybe_unused]] constexpr size_t FLAG_PREV_FREE = 2; // unused by the merge logic; kept for walkers
// Sizes are multiples of 8, which leaves the low bits of size_flags free for flags.
constexpr size_t FLAGS = 3;

struct block_t {
    size_t size_flags;  // payload bytes | flags
    block_t *prev_phys; // null for the first block of a pool
    // Payload; while free it starts with the list links.
    block_t *next_free;
    block_t *prev_free;
};
constexpr size_t HEADER = offsetof(block_t, next_free);
// A free block must have room for its two list links, so no payload may be smaller.
constexpr size_t MIN_PAYLOAD = sizeof(block_t) - HEADER;
constexpr size_t MAX_REQUEST = ((size_t)1 << FL_MAX) - 1;

struct control_t {
    uint32_t fl_bitmap;
    uint32_t sl_bitmap[FL_COUNT];
    block_t *heads[FL_COUNT][SL_COUNT];
};

// The flags must be masked off before the size is used in address arithmetic.
inline size_t block_size(const block_t *b) { return b->size_flags & ~FLAGS; }
inline bool block_is_free(const block_t *b) { return (b->size_flags & FLAG_FREE) != 0; }
inline void *payload(block_t *b) { return (uint8_t *)b + HEADER; }
inline block_t *block_of(const void *p) { return (block_t *)((uint8_t *)p - HEADER); }
inline block_t *next_phys(block_t *b) { return (block_t *)((uint8_t *)payload(b) + block_size(b)); }
inline bool is_sentinel(const block_t *b) { return block_size(b) == 0; }

inline size_t align_up(size_t x) { return (x + ALIGN - 1) & ~(ALIGN - 1); }
inline size_t align_down(size_t x) { return x & ~(ALIGN - 1); }
inline int fls(size_t x) { return x ? 31 - __builtin_clz((unsigned)x) : -1; }
inline int ffs(uint32_t x) { return x ? __builtin_ctz(x) : -1; }

// Below 256 the lists are 8 bytes apart. Above, each power of two is split into 32 lists: for
// 1000, f is 9, 1000 >> 4 is 62, and removing the leading bit gives sl 30 in fl 2.
void mapping_insert(size_t size, unsigned *fl, unsigned *sl) {
    if (size < SMALL_BLOCK) {
        *fl = 0;
        *sl = (unsigned)(size / (SMALL_BLOCK / SL_COUNT));
    } else {
        unsigned f = (unsigned)fls(size);
        *sl = (unsigned)(size >> (f - SL_LOG2)) ^ SL_COUNT;
        *fl = f - (FL_SHIFT - 1);
    }
}

// Rounds the request up to its list's start so that any block found there is large enough.
void mapping_search(size_t size, unsigned *fl, unsigned *sl) {
    if (size >= SMALL_BLOCK) {
        // Without rounding, 1000 would search the list for 992 to 1007, whose first block may be
        // too small. Adding 15 gives 1015, which maps to the list starting at 1008.
        size += ((size_t)1 << (fls(size) - SL_LOG2)) - 1;
    }
    mapping_insert(size, fl, sl);
}

block_t *find_suitable(control_t *c, unsigned *fl, unsigned *sl) {
    // Looks first for lists of the same power of two at or above sl, then for the lowest non-empty
    // larger class. There the smallest list will do, as all its blocks are big enough.
    uint32_t sl_map = c->sl_bitmap[*fl] & (~0u << *sl);
    if (sl_map == 0) {
        uint32_t fl_map = (*fl + 1 < 32) ? (c->fl_bitmap & (~0u << (*fl + 1))) : 0;
        if (fl_map == 0) {
            return nullptr;
        }
        *fl = (unsigned)ffs(fl_map);
        sl_map = c->sl_bitmap[*fl];
    }
    *sl = (unsigned)ffs(sl_map);
    return c->heads[*fl][*sl];
}

void remove_free(control_t *c, block_t *b) {
    unsigned fl, sl;
    // The list is worked out from the current size, so a block must be removed before its size
    // changes; otherwise the wrong head and bitmap bits would be updated.
    mapping_insert(block_size(b), &fl, &sl);
    if (b->prev_free != nullptr) {
        b->prev_free->next_free = b->next_free;
    } else {
        c->heads[fl][sl] = b->next_free;
        // An emptied list must clear its bit, and the last list of a class the class bit too,
        // since find_suitable trusts a set bit to mean a non-null head.
        if (b->next_free == nullptr) {
            c->sl_bitmap[fl] &= ~(1u << sl);
            if (c->sl_bitmap[fl] == 0) {
                c->fl_bitmap &= ~(1u << fl);
            }
        }
    }
    if (b->next_free != nullptr) {
        b->next_free->prev_free = b->prev_free;
    }
    b->next_free = b->prev_free = nullptr;
}

void insert_free(control_t *c, block_t *b) {
    unsigned fl, sl;
    mapping_insert(block_size(b), &fl, &sl);
    b->size_flags |= FLAG_FREE;
    b->prev_free = nullptr;
    b->next_free = c->heads[fl][sl];
    if (b->next_free != nullptr) {
        b->next_free->prev_free = b;
    }
    c->heads[fl][sl] = b;
    c->sl_bitmap[fl] |= 1u << sl;
    c->fl_bitmap |= 1u << fl;
}

inline void set_size(block_t *b, size_t size) { b->size_flags = size | (b->size_flags & FLAGS); }

// Cuts the payload down to `size`, returning the rest to the free lists.
void trim(control_t *c, block_t *b, size_t size) {
    size_t total = block_size(b);
    // A remainder too small for a header and two links stays with the block. With 8-byte headers
    // and an 8-byte minimum, 104 cut to 64 leaves a block of 32, while 104 cut to 96 stays whole
    // because 112 would be needed.
    if (total < size + HEADER + MIN_PAYLOAD) {
        return;
    }
    block_t *rest = (block_t *)((uint8_t *)payload(b) + size);
    rest->size_flags = total - size - HEADER;
    rest->prev_phys = b;
    set_size(b, size);
    block_t *after = next_phys(rest);
    // The block behind must point back to the new remainder, or a later tlsf_free would merge with
    // the wrong block.
    after->prev_phys = rest;
    // This arises when tlsf_realloc shrinks a block; in tlsf_malloc the block behind is already in
    // use. The sentinel is never marked free, so it is not merged.
    if (block_is_free(after)) { // merge so free neighbours never stay apart
        remove_free(c, after);
        set_size(rest, block_size(rest) + HEADER + block_size(after));
        next_phys(rest)->prev_phys = rest;
    }
    insert_free(c, rest);
}

inline size_t adjust_request(size_t bytes) {
    size_t size = align_up(bytes);
    return size < MIN_PAYLOAD ? MIN_PAYLOAD : size;
}

} // namespace

size_t tlsf_size() { return align_up(sizeof(control_t)); }
// One header for the first block and one for the sentinel, which has no payload.
size_t tlsf_pool_overhead() { return 2 * HEADER; }

tlsf_t tlsf_create_with_pool(void *mem, size_t bytes, size_t max_bytes) {
    uint8_t *start = (uint8_t *)align_up((uintptr_t)mem);
    size_t lost = (size_t)(start - (uint8_t *)mem);
    if (bytes < lost + tlsf_size() + tlsf_pool_overhead() + MIN_PAYLOAD) {
        return nullptr;
    }
    control_t *c = (control_t *)start;
    std::memset(c, 0, sizeof(*c));
    size_t pool_bytes = bytes - lost - tlsf_size();
    // A max_bytes of 0 means no limit; otherwise memory beyond it stays unused.
    if (max_bytes != 0 && pool_bytes > max_bytes) {
        pool_bytes = max_bytes;
    }
    if (tlsf_add_pool(c, start + tlsf_size(), pool_bytes) == nullptr) {
        return nullptr;
    }
    return c;
}

pool_t tlsf_add_pool(tlsf_t tlsf, void *mem, size_t bytes) {
    uint8_t *start = (uint8_t *)align_up((uintptr_t)mem);
    size_t lost = (size_t)(start - (uint8_t *)mem);
    if (bytes < lost + tlsf_pool_overhead() + MIN_PAYLOAD) {
        return nullptr;
    }
    size_t payload_bytes = align_down(bytes - lost - tlsf_pool_overhead());
    // A pool too large for the size classes is refused whole, not cut down.
    if (payload_bytes < MIN_PAYLOAD || payload_bytes > MAX_REQUEST) {
        return nullptr;
    }
    block_t *b = (block_t *)start;
    b->size_flags = payload_bytes;
    b->prev_phys = nullptr;
    block_t *sentinel = next_phys(b);
    sentinel->size_flags = 0; // used, size 0
    sentinel->prev_phys = b;
    insert_free((control_t *)tlsf, b);
    return start;
}

// Works for the first pool only, which tlsf_create_with_pool places directly behind the control
// structure.
pool_t tlsf_get_pool(tlsf_t tlsf) { return (uint8_t *)tlsf + tlsf_size(); }

void *tlsf_malloc(tlsf_t tlsf, size_t bytes) {
    if (bytes == 0 || bytes > MAX_REQUEST) {
        return nullptr;
    }
    control_t *c = (control_t *)tlsf;
    size_t size = adjust_request(bytes);
    unsigned fl, sl;
    mapping_search(size, &fl, &sl);
    // Rounding up can leave the table: a request near 1 GiB becomes 2^30, which maps to fl 23, one
    // past the last class.
    if (fl >= FL_COUNT) {
        return nullptr;
    }
    block_t *b = find_suitable(c, &fl, &sl);
    if (b == nullptr) {
        return nullptr;
    }
    remove_free(c, b);
    b->size_flags &= ~FLAG_FREE;
    trim(c, b, size);
    return payload(b);
}

void tlsf_free(tlsf_t tlsf, void *ptr) {
    if (ptr == nullptr) {
        return;
    }
    control_t *c = (control_t *)tlsf;
    block_t *b = block_of(ptr);
    block_t *prev = b->prev_phys;
    if (prev != nullptr && block_is_free(prev)) {
        // The earlier block absorbs this one and keeps its header. It leaves its list first,
        // because that list depends on the old size.
        remove_free(c, prev);
        set_size(prev, block_size(prev) + HEADER + block_size(b));
        b = prev;
        next_phys(b)->prev_phys = b;
    }
    block_t *next = next_phys(b);
    if (!is_sentinel(next) && block_is_free(next)) {
        remove_free(c, next);
        set_size(b, block_size(b) + HEADER + block_size(next));
        next_phys(b)->prev_phys = b;
    }
    insert_free(c, b);
}

void *tlsf_realloc(tlsf_t tlsf, void *ptr, size_t bytes) {
    if (ptr == nullptr) {
        return tlsf_malloc(tlsf, bytes);
    }
    if (bytes == 0) {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (bytes > MAX_REQUEST) {
        return nullptr;
    }
    control_t *c = (control_t *)tlsf;
    block_t *b = block_of(ptr);
    size_t size = adjust_request(bytes);
    size_t cur = block_size(b);
    if (size > cur) {
        block_t *next = next_phys(b);
        // Grows in place only into the block behind. It takes that neighbour whole, and the trim
        // at the end gives back the surplus.
        if (!is_sentinel(next) && block_is_free(next) && cur + HEADER + block_size(next) >= size) {
            remove_free(c, next);
            set_size(b, cur + HEADER + block_size(next));
            next_phys(b)->prev_phys = b;
        } else {
            void *moved = tlsf_malloc(tlsf, bytes);
            if (moved != nullptr) {
                // The old payload fits, since this branch is reached only when the new size is
                // larger. If no memory is found, the old block stays valid and null is returned.
                std::memcpy(moved, ptr, cur);
                tlsf_free(tlsf, ptr);
            }
            return moved;
        }
    }
    trim(c, b, size);
    return ptr;
}

size_t tlsf_block_size(const void *ptr) { return ptr ? block_size(block_of(ptr)) : 0; }

void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void *user) {
    // The step to the next block reads this block's size after the walker returns, so the walker
    // must not allocate or free in this pool.
    for (block_t *b = (block_t *)pool; !is_sentinel(b); b = next_phys(b)) {
        walker(payload(b), block_size(b), !block_is_free(b), user);
    }
}

size_t tlsf_fit_size(tlsf_t tlsf, size_t size) {
    (void)tlsf;
    if (size < MIN_PAYLOAD) {
        return 0;
    }
    if (size < SMALL_BLOCK) {
        return align_down(size);
    }
    // The start of the block's own list: a request of that size searches exactly that list.
    unsigned f = (unsigned)fls(size);
    size_t granule = (size_t)1 << (f - SL_LOG2);
    // Gives the largest request that a free block of this size is certain to serve: for 1000 the
    // lists are 16 apart, so 992. A request of 1000 itself would search from 1008 and miss the
    // block.
    return size & ~(granule - 1);
}
