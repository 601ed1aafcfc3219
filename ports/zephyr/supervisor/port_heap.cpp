// The port heap over the simulated board's two RAM regions.

#include "ports/zephyr/supervisor/port_heap.h"

#include <cstdlib>

#include "lib/rtos/libc_heap.h"
#include "lib/tlsf/tlsf.h"
#include "supervisor/shared/port_hooks.h"

namespace {

// The second RAM bank, which the operating system leaves alone. The main bank's free part is
// the standard allocator's arena.
alignas(16) uint8_t ram_bank1[PORT_HEAP_REGION1_BYTES];

// The standard allocator the port heap probes and falls back to: the operating system's on
// the board; the host's for tests that ask for one.
struct standard_allocator_t {
    void *(*malloc)(size_t);
    void (*free)(void *);
    void *(*realloc)(void *, size_t);
};
constexpr standard_allocator_t board_allocator = {libc_malloc, libc_free, libc_realloc};
constexpr standard_allocator_t host_allocator = {std::malloc, std::free, std::realloc};
standard_allocator_t standard = board_allocator;

// 0x50000 is 327680 bytes, the full 320 KiB of the larger bank. build_heap passes it at creation
// whichever region comes first.
constexpr size_t MAX_POOL_BYTES = 0x50000;

tlsf_t heap = nullptr;
// A null entry means TLSF does not own that region, and port_heap_in_pool relies on this to route
// frees.
pool_t pools[PORT_HEAP_REGION_COUNT] = {};
port_heap_region_t ram_bounds[PORT_HEAP_REGION_COUNT] = {};
// Zero also means that heap is null, so callers must test this before passing heap to TLSF.
uint8_t valid_pool_count = 0;
bool fallback_allowed = true;
// The region in which the standard allocator lives, if it is one of ours.
const uint8_t *malloc_region_start = nullptr;
const uint8_t *malloc_region_end = nullptr;

// The end is exclusive: a pointer equal to r.end is outside the region.
bool in_region(const void *p, const port_heap_region_t &r) {
    return (const uint8_t *)p >= r.start && (const uint8_t *)p < r.end;
}

void build_heap() {
    heap = nullptr;
    valid_pool_count = 0;
    // Where a small allocation lands shows which region the standard allocator lives in.
    void *probe = standard.malloc(32);
    int malloc_region = -1;
    for (int i = 0; i < PORT_HEAP_REGION_COUNT; ++i) {
        if (in_region(probe, ram_bounds[i])) {
            malloc_region = i;
        }
    }
    standard.free(probe);
    malloc_region_start = malloc_region_end = nullptr;
    for (int i = 0; i < PORT_HEAP_REGION_COUNT; ++i) {
        pools[i] = nullptr;
        port_heap_region_t &r = ram_bounds[i];
        size_t size = (size_t)(r.end - r.start);
        if (size <= 1023) {
            printk("Skipping region because the linker filled it up.\n");
            continue;
        }
        if (i == malloc_region) {
            malloc_region_start = r.start;
            malloc_region_end = r.end;
            printk("Skipping region because Zephyr malloc is within bounds\n");
            continue;
        }
        printk("Init heap at %p - %p with size %d\n", (void *)r.start, (void *)r.end, (int)size);
        if (heap == nullptr) {
            heap = tlsf_create_with_pool(r.start, size, MAX_POOL_BYTES);
            if (heap == nullptr) {
                printk("Heap creation failed at %p; trying the next region\n", (void *)r.start);
                continue;
            }
            pools[i] = tlsf_get_pool(heap);
        } else {
            pools[i] = tlsf_add_pool(heap, r.start + 4, size - 4);
            if (pools[i] == nullptr) {
                continue;
            }
        }
        ++valid_pool_count;
    }
}

struct largest_free {
    size_t size;
};

// Callback for tlsf_walk_pool, run once per block; user carries the running maximum across both
// pools.
void note_free_block(void *ptr, size_t size, int used, void *user) {
    (void)ptr;
    largest_free *l = (largest_free *)user;
    if (!used && size > l->size) {
        l->size = size;
    }
}

} // namespace

void port_heap_init_sized(size_t region0_bytes, size_t region1_bytes, bool allow_fallback) {
    uint8_t *bank0 = libc_heap_arena_start();
    if (region0_bytes > (size_t)(libc_heap_arena_end() - bank0)) {
        region0_bytes = (size_t)(libc_heap_arena_end() - bank0);
    }
    if (region1_bytes > sizeof(ram_bank1)) {
        region1_bytes = sizeof(ram_bank1);
    }
    ram_bounds[0] = {bank0, bank0 + region0_bytes};
    ram_bounds[1] = {ram_bank1, ram_bank1 + region1_bytes};
    // Region 0 is a pool here, so the standard allocator cannot be the one living in it.
    standard = host_allocator;
    fallback_allowed = allow_fallback;
    build_heap();
}

void port_heap_init() {
    ram_bounds[0] = {libc_heap_arena_start(), libc_heap_arena_end()};
    ram_bounds[1] = {ram_bank1, ram_bank1 + sizeof(ram_bank1)};
    standard = board_allocator;
    fallback_allowed = true;
    build_heap();
}

// The index is not checked; it must be 0 or 1.
port_heap_region_t port_heap_region(int index) { return ram_bounds[index]; }

// Only memory inside one of the pools belongs to TLSF; anything else came from the fallback.
bool port_heap_in_pool(const void *ptr) {
    for (int i = 0; i < PORT_HEAP_REGION_COUNT; ++i) {
        if (pools[i] != nullptr && in_region(ptr, ram_bounds[i])) {
            return true;
        }
    }
    return false;
}

void *port_malloc(size_t size, bool dma_capable) {
    (void)dma_capable;
    void *p = nullptr;
    if (valid_pool_count > 0) {
        p = tlsf_malloc(heap, size);
    }
    if (p == nullptr && fallback_allowed) {
        p = standard.malloc(size);
    }
    return p;
}

void port_free(void *ptr) {
    if (ptr == nullptr) {
        return;
    }
    if (port_heap_in_pool(ptr)) {
        tlsf_free(heap, ptr);
    } else {
        standard.free(ptr);
    }
}

void *port_realloc(void *ptr, size_t size, bool dma_capable) {
    if (ptr == nullptr) {
        return port_malloc(size, dma_capable);
    }
    if (!port_heap_in_pool(ptr)) {
        return standard.realloc(ptr, size);
    }
    return tlsf_realloc(heap, ptr, size);
}

size_t port_heap_get_largest_free_size() {
    // With no pool there is nothing to walk and no heap for tlsf_fit_size, so a fixed figure is
    // returned.
    if (valid_pool_count == 0) {
        return 65536;
    }
    largest_free l = {0};
    for (int i = 0; i < PORT_HEAP_REGION_COUNT; ++i) {
        if (pools[i] != nullptr) {
            tlsf_walk_pool(pools[i], note_free_block, &l);
        }
    }
    // TLSF searches by size class and rounds requests up, so asking for exactly the largest
    // block's size could miss that block. The fitted size allows for this.
    return tlsf_fit_size(heap, l.size);
}
