// The standard allocator: one TLSF heap over the arena, made on first use (the operating
// system sets it up before any thread runs), behind a lock as the C library's is.

#include "lib/rtos/libc_heap.h"

#include <pthread.h>

#include "lib/tlsf/tlsf.h"

namespace {

alignas(16) uint8_t arena[LIBC_HEAP_ARENA_BYTES];
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
tlsf_t heap = nullptr;

struct guard {
    guard() {
        pthread_mutex_lock(&lock);
        if (heap == nullptr) {
            heap = tlsf_create_with_pool(arena, sizeof arena, sizeof arena);
        }
    }
    ~guard() { pthread_mutex_unlock(&lock); }
};

} // namespace

void *libc_malloc(size_t size) {
    guard g;
    return heap != nullptr ? tlsf_malloc(heap, size) : nullptr;
}

void libc_free(void *ptr) {
    if (ptr != nullptr) {
        guard g;
        tlsf_free(heap, ptr);
    }
}

void *libc_realloc(void *ptr, size_t size) {
    guard g;
    return heap != nullptr ? tlsf_realloc(heap, ptr, size) : nullptr;
}

uint8_t *libc_heap_arena_start(void) { return arena; }
uint8_t *libc_heap_arena_end(void) { return arena + sizeof arena; }
