// The port heap: memory outside the interpreter's heap (the interpreter's own heap areas, the
// frame stack, buffers that outlive a program run). TLSF pools over the board's free RAM
// regions, with the operating system's allocator as the fallback. On the board the main bank is
// that allocator's arena, so the pool is the 96 KiB second bank.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/libc_heap.h"

void port_heap_init();
void *port_malloc(size_t size, bool dma_capable);
void port_free(void *ptr);
void *port_realloc(void *ptr, size_t size, bool dma_capable);
size_t port_heap_get_largest_free_size();

// The simulated board's RAM regions: [start, end) of each, null when the region holds no pool.
struct port_heap_region_t {
    uint8_t *start;
    uint8_t *end;
};
#define PORT_HEAP_REGION_COUNT (2)
#define PORT_HEAP_REGION0_BYTES LIBC_HEAP_ARENA_BYTES
#define PORT_HEAP_REGION1_BYTES (96 * 1024)

// For tests: rebuild the heap with both regions as pools, over their first bytes (0 leaves a
// region out), falling back to the host's allocator only when allowed, so that exhaustion is
// observable.
void port_heap_init_sized(size_t region0_bytes, size_t region1_bytes, bool allow_fallback);
port_heap_region_t port_heap_region(int index);
bool port_heap_in_pool(const void *ptr);
