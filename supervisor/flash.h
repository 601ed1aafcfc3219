// The drive's storage: 512-byte blocks over the board's flash area, with a RAM write cache that
// gathers the writes of one erase page so that the page is erased once per flush.
//
// Two clients share it under one mutex (recursive for its owner): the main thread through the
// file system, and the USB stack's thread through the mass-storage glue.
#pragma once

#include <cstdint>

#include "py/obj.h"

#define FILESYSTEM_BLOCK_SIZE (512)

// ---- The port's flash layer (ports/zephyr/supervisor/internal_flash.cpp) ----

// Opens the flash area and sets up the cache state; only the first call does anything.
void supervisor_flash_init(void);
uint32_t supervisor_flash_get_block_size(void);
// Blocks of the drive (the scratch page and what follows it are not counted); 0 without flash.
uint32_t supervisor_flash_get_block_count(void);
// 0, or 1 after printing what failed.
kt_uint_t supervisor_flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t num_blocks);
kt_uint_t supervisor_flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t num_blocks);
// Writes the cached page back and keeps the RAM cache; false when that failed (the cache then
// still holds everything, and a later flush tries again).
bool port_internal_flash_flush(void);
// Writes the cached page back and gives the RAM cache back to the port heap.
void supervisor_flash_release_cache(void);

void supervisor_flash_lock(void);
void supervisor_flash_unlock(void);

// Forgets everything the layer holds in RAM, as a reset does (the cache's buffers go back to
// the port heap unwritten); the next supervisor_flash_init starts afresh. For tests.
void port_internal_flash_forget(void);
// Whether a page is between its erase and the end of its write-back (where a power cut loses
// the whole page). For tests.
bool port_internal_flash_in_page_cycle(void);

// ---- The shared part (supervisor/shared/flash.cpp) ----

struct fs_user_mount_t;

// Writes back everything cached and ends the dirty state (stopping the flush tick).
void supervisor_flash_flush(void);
// Makes vfs the drive: a native block device over the flash with the made-up block 0.
void supervisor_flash_init_vfs(fs_user_mount_t *vfs);
// Whether writes are cached that the flush timer has still to write back.
bool supervisor_flash_is_dirty(void);
// What a reset does to the drive's RAM state: cached writes are lost and the flush tick stops.
// For tests.
void supervisor_flash_forget(void);
