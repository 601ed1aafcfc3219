// The drive's storage on this board: the flash layer over a RAM area of the emulated machine
// that stands in for the external flash chip. Its content lasts until the power goes, so each
// boot formats it afresh with the default files. One thread and no USB: no locks, no cache and
// no delayed flush are needed.

#include <cstring>

#include "supervisor/flash.h"
#include "supervisor/shared/tick.h"

extern "C" {
extern uint8_t __drive_start[], __drive_end[];
}

namespace {
uint32_t block_count() { return (uint32_t)((__drive_end - __drive_start) / FILESYSTEM_BLOCK_SIZE); }
} // namespace

void supervisor_flash_init(void) {}
uint32_t supervisor_flash_get_block_size(void) { return FILESYSTEM_BLOCK_SIZE; }
uint32_t supervisor_flash_get_block_count(void) { return block_count(); }
bool supervisor_flash_is_read_only(void) { return false; }
void supervisor_flash_prepare_format(void) {}
bool port_drive_before_format(void) { return true; }

kt_uint_t supervisor_flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t num_blocks) {
    if (block > block_count() || num_blocks > block_count() - block) {
        return 1;
    }
    std::memcpy(dest, __drive_start + (size_t)block * FILESYSTEM_BLOCK_SIZE, (size_t)num_blocks * FILESYSTEM_BLOCK_SIZE);
    return 0;
}

kt_uint_t supervisor_flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t num_blocks) {
    if (block > block_count() || num_blocks > block_count() - block) {
        return 1;
    }
    std::memcpy(__drive_start + (size_t)block * FILESYSTEM_BLOCK_SIZE, src, (size_t)num_blocks * FILESYSTEM_BLOCK_SIZE);
    return 0;
}

bool port_internal_flash_flush(void) { return true; }
void supervisor_flash_release_cache(void) {}
void supervisor_flash_lock(void) {}
void supervisor_flash_unlock(void) {}
void port_internal_flash_forget(void) {}

// Writes reach the RAM at once, so the flush the tick would time has nothing to do.
void supervisor_enable_tick(void) {}
void supervisor_disable_tick(void) {}
