// The drive's storage: 512-byte blocks over the board's flash area, with a RAM write cache that
// gathers the writes of one erase page so that the page is rewritten once per flush, through a
// journalled copy that a power cut cannot leave half done.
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
// Blocks of the drive (the journal and scratch pages at the end of the area are not counted);
// 0 without flash.
uint32_t supervisor_flash_get_block_count(void);
// Whether the drive refuses writes because its volume claims the blocks of the journal pages
// (made for the earlier layout without them, or by mkfs.fat over the whole image); it stays
// readable as it was.
bool supervisor_flash_is_read_only(void);
// Before a new volume is made: a drive kept read-only for its earlier layout takes the current one.
void supervisor_flash_prepare_format(void);
// Called before a drive that does not mount is formatted afresh: the port may keep a copy of
// what it held. False: it could not, and the drive is left unformatted.
bool port_drive_before_format(void);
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
