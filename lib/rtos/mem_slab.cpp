// Memory slabs. Free blocks are chained through their first word; a freed block goes straight
// to a waiting allocator.

#include "lib/rtos/mem_slab.h"

#include <cstring>

#include "lib/rtos/kernel_private.h"
#include "lib/rtos/os_errno.h"
#include "lib/rtos/printk.h"

namespace {

// Hands out equal blocks from one buffer, with the list of free ones kept inside the blocks
// themselves. Allocation pops the head or waits; freeing first checks the pointer, then gives the
// block to the first waiter or pushes it back. The kernel lock guards the list and the count, and
// the check here walks the list, so it needs that lock too.
bool is_block(const k_mem_slab *slab, const void *mem) {
    const char *p = (const char *)mem;
    if (slab->block_size == 0 || p < slab->buffer || p >= slab->buffer + slab->block_size * slab->num_blocks) {
        return false;
    }
    // Refuses pointers into the middle of a block: with 16-byte blocks, offset 20 leaves 4.
    if ((size_t)(p - slab->buffer) % slab->block_size != 0) {
        return false;
    }
    // A block on the free list is not in use: freeing it again would corrupt the list.
    for (const char *free_block = slab->free_list; free_block != nullptr;) {
        if (free_block == p) {
            return false;
        }
        memcpy(&free_block, free_block, sizeof(char *));
    }
    return true;
}

} // namespace

int k_mem_slab_init(k_mem_slab *slab, void *buffer, size_t block_size, uint32_t num_blocks) {
    // Each free block must hold an aligned pointer. With 8-byte pointers, a size of 12 is refused
    // and 16 is accepted.
    if (block_size == 0 || block_size % sizeof(void *) != 0 || (uintptr_t)buffer % sizeof(void *) != 0 ||
        (buffer == nullptr && num_blocks > 0)) {
        return -OS_EINVAL;
    }
    *slab = k_mem_slab{(char *)buffer, block_size, num_blocks, 0, nullptr, {nullptr}};
    // Linking from the last block down leaves block 0 at the head, so a fresh slab hands out
    // ascending addresses.
    for (uint32_t i = num_blocks; i-- > 0;) {
        char *block = slab->buffer + i * block_size;
        memcpy(block, &slab->free_list, sizeof(char *));
        slab->free_list = block;
    }
    return 0;
}

int k_mem_slab_alloc(k_mem_slab *slab, void **mem, k_timeout_t timeout) {
    timeout = kernel_no_wait_in_isr(timeout);
    kernel_lock();
    if (slab->free_list != nullptr) {
        char *block = slab->free_list;
        // The link must be read before the caller gets the block and overwrites it.
        memcpy(&slab->free_list, block, sizeof(char *));
        slab->num_used++;
        kernel_unlock();
        *mem = block;
        return 0;
    }
    *mem = nullptr;
    if (timeout.ticks == 0) {
        kernel_unlock();
        return -OS_ENOMEM;
    }
    k_thread *self = kernel_current();
    int result = kernel_pend(&slab->waiters, timeout);
    // On a timeout *mem keeps the null stored above.
    if (result == 0) {
        *mem = self->swap_data;
    }
    return result;
}

void k_mem_slab_free(k_mem_slab *slab, void *mem) {
    kernel_lock();
    if (!is_block(slab, mem)) {
        kernel_unlock();
        printk("mem_slab %p: %p is not a block in use\n", (void *)slab, mem);
        return;
    }
    if (k_thread *waiter = slab->waiters.head) {
        waiter->swap_data = mem; // stays in use, now the waiter's
        kernel_ready(waiter, 0);
    } else {
        memcpy(mem, &slab->free_list, sizeof(char *));
        // The block freed last is allocated next.
        slab->free_list = (char *)mem;
        slab->num_used--;
    }
    kernel_unlock();
}

uint32_t k_mem_slab_num_used_get(k_mem_slab *slab) {
    kernel_lock();
    uint32_t used = slab->num_used;
    kernel_unlock();
    return used;
}

uint32_t k_mem_slab_num_free_get(k_mem_slab *slab) {
    kernel_lock();
    uint32_t free_blocks = slab->num_blocks - slab->num_used;
    kernel_unlock();
    return free_blocks;
}
