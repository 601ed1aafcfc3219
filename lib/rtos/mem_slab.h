// Memory slabs: fixed-size blocks carved from a caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

struct k_mem_slab {
    char *buffer;
    size_t block_size;
    uint32_t num_blocks;
    uint32_t num_used;
    char *free_list;
    k_wait_q waiters;
};

// -EINVAL when the block size is not a multiple of the pointer size or the buffer is
// misaligned.
int k_mem_slab_init(k_mem_slab *slab, void *buffer, size_t block_size, uint32_t num_blocks);
// 0 with *mem set; -ENOMEM without waiting, -EAGAIN on timeout (*mem null).
int k_mem_slab_alloc(k_mem_slab *slab, void **mem, k_timeout_t timeout);
// A pointer that is not one of the slab's blocks is refused with a diagnostic.
void k_mem_slab_free(k_mem_slab *slab, void *mem);
uint32_t k_mem_slab_num_used_get(k_mem_slab *slab);
uint32_t k_mem_slab_num_free_get(k_mem_slab *slab);
