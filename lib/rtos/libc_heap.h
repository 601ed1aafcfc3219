// The operating system's standard allocator (its C library's malloc, free and realloc) over
// its arena: all of the board's main RAM bank after the statically allocated data. Host
// memory never stands in for it, so what does not fit on the board does not fit here.
#pragma once

#include <cstddef>
#include <cstdint>

// The main bank is 320 KiB; the firmware's static data (the operating system's threads and
// their stacks, the USB stack's buffers, the interpreter's state) is taken to fill 48 KiB.
#define LIBC_HEAP_ARENA_BYTES ((320 - 48) * 1024)

void *libc_malloc(size_t size);
void libc_free(void *ptr);
void *libc_realloc(void *ptr, size_t size);

// [start, end) of the arena.
uint8_t *libc_heap_arena_start(void);
uint8_t *libc_heap_arena_end(void);
