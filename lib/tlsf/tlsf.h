// A two-level segregated fit allocator: constant-time malloc and free over one or more pools of
// memory handed to it, with first-level lists by power of two and 32 second-level lists each.
#pragma once

#include <cstddef>

typedef void *tlsf_t;
typedef void *pool_t;

// Control structure and a first pool in one piece of memory. max_bytes bounds the pool.
tlsf_t tlsf_create_with_pool(void *mem, size_t bytes, size_t max_bytes);
pool_t tlsf_add_pool(tlsf_t tlsf, void *mem, size_t bytes);
pool_t tlsf_get_pool(tlsf_t tlsf);

void *tlsf_malloc(tlsf_t tlsf, size_t bytes);
void tlsf_free(tlsf_t tlsf, void *ptr);
void *tlsf_realloc(tlsf_t tlsf, void *ptr, size_t bytes);
size_t tlsf_block_size(const void *ptr);

// Calls walker for every block of the pool, in address order.
typedef void (*tlsf_walker)(void *ptr, size_t size, int used, void *user);
void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void *user);

// The largest request that a free block of `size` bytes is sure to satisfy.
size_t tlsf_fit_size(tlsf_t tlsf, size_t size);

// Bytes of bookkeeping: the control structure, and per pool.
size_t tlsf_size();
size_t tlsf_pool_overhead();
