// The outer heap for the host runner: the host's allocator with a budget, so that the
// interpreter's heap can grow in further areas up to the growth limit and no further.

#include <cstdint>
#include <cstdlib>

#include "ports/zephyr/supervisor/port_heap.h"
#include "tools/ketch/ketch.h"

namespace {

// Each block carries its size in front, so freeing gives the budget back.
struct header_t {
    size_t size;
    size_t pad[3]; // keeps the payload 16-byte aligned, as the heap's blocks need
};

size_t limit = 0;
size_t in_use = 0;

header_t *header_of(void *ptr) { return (header_t *)ptr - 1; }

} // namespace

void host_heap_init(size_t limit_bytes) {
    limit = limit_bytes;
    in_use = 0;
}

void port_heap_init() {}

void *port_malloc(size_t size, bool dma_capable) {
    (void)dma_capable;
    if (size > limit - in_use) {
        return nullptr;
    }
    void *mem = nullptr;
    if (posix_memalign(&mem, 16, sizeof(header_t) + size) != 0) {
        return nullptr;
    }
    header_t *h = (header_t *)mem;
    h->size = size;
    in_use += size;
    return h + 1;
}

void port_free(void *ptr) {
    if (ptr == nullptr) {
        return;
    }
    header_t *h = header_of(ptr);
    in_use -= h->size;
    std::free(h);
}

void *port_realloc(void *ptr, size_t size, bool dma_capable) {
    void *grown = port_malloc(size, dma_capable);
    if (grown != nullptr && ptr != nullptr) {
        size_t old = header_of(ptr)->size;
        __builtin_memcpy(grown, ptr, old < size ? old : size);
        port_free(ptr);
    }
    return grown;
}

size_t port_heap_get_largest_free_size() { return limit - in_use; }

port_heap_region_t port_heap_region(int index) {
    (void)index;
    return {nullptr, nullptr};
}

bool port_heap_in_pool(const void *ptr) {
    (void)ptr;
    return false;
}

void port_heap_init_sized(size_t region0_bytes, size_t region1_bytes, bool allow_fallback) {
    (void)allow_fallback;
    host_heap_init(region0_bytes + region1_bytes);
}
