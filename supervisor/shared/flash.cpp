// The drive as a block device: block 0 is a partition table made up on every read, block n is
// flash block n - 1, so the flash area itself holds exactly the FAT volume of partition 1.
// The first cached write starts the supervisor tick, whose countdown flushes about a second
// later.

#include "supervisor/flash.h"

#include <cstring>

#include "extmod/vfs_errno.h"
#include "extmod/vfs_fat.h"
#include "supervisor/shared/tick.h"

namespace {

// Only changed with the flash mutex held (the USB thread writes too).
bool dirty = false;

void make_partition_table(uint8_t *block) {
    uint32_t count = supervisor_flash_get_block_count();
    uint8_t chs = count == 0 ? 0x00 : 0xFF;
    memset(block, 0, FILESYSTEM_BLOCK_SIZE);
    uint8_t *entry = block + 446;
    entry[0] = 0x00; // not bootable
    entry[1] = entry[2] = entry[3] = chs;
    entry[4] = 0x06; // FAT
    entry[5] = entry[6] = entry[7] = chs;
    const uint32_t start = 1;
    for (int i = 0; i < 4; i++) {
        entry[8 + i] = (uint8_t)(start >> (8 * i));
        entry[12 + i] = (uint8_t)(count >> (8 * i));
    }
    block[510] = 0x55;
    block[511] = 0xAA;
}

int drive_read(kt_obj_t, uint8_t *buf, uint32_t block, uint32_t num_blocks) {
    if (num_blocks == 0) {
        return 0;
    }
    if (block == 0) {
        make_partition_table(buf);
        buf += FILESYSTEM_BLOCK_SIZE;
        block++;
        num_blocks--;
        if (num_blocks == 0) {
            return 0;
        }
    }
    return supervisor_flash_read_blocks(buf, block - 1, num_blocks) == 0 ? 0 : -KT_VFS_EIO;
}

int drive_write(kt_obj_t, const uint8_t *buf, uint32_t block, uint32_t num_blocks) {
    if (block == 0) {
        // The partition table is made up: a write of it alone is taken and forgotten.
        return num_blocks <= 1 ? 0 : -KT_VFS_EIO;
    }
    if (supervisor_flash_is_read_only()) {
        return -KT_VFS_EROFS;
    }
    supervisor_flash_lock();
    if (!dirty) {
        dirty = true;
        supervisor_enable_tick();
    }
    kt_uint_t failed = supervisor_flash_write_blocks(buf, block - 1, num_blocks);
    supervisor_flash_unlock();
    return failed == 0 ? 0 : -KT_VFS_EIO;
}

bool drive_ioctl(kt_obj_t, uint32_t cmd, uint32_t arg, kt_int_t *out) {
    *out = 0;
    switch (cmd) {
        case KT_BLOCKDEV_IOCTL_INIT:
            supervisor_flash_init();
            return true;
        case KT_BLOCKDEV_IOCTL_DEINIT:
        case KT_BLOCKDEV_IOCTL_SYNC:
            // Still dirty afterwards: the write-back failed and the data is only in RAM.
            supervisor_flash_flush();
            *out = supervisor_flash_is_dirty() ? -KT_VFS_EIO : 0;
            return true;
        case KT_BLOCKDEV_IOCTL_BLOCK_COUNT:
            *out = (kt_int_t)supervisor_flash_get_block_count() + 1;
            return true;
        case KT_BLOCKDEV_IOCTL_BLOCK_SIZE:
            *out = (kt_int_t)supervisor_flash_get_block_size();
            return true;
        default:
            return false;
    }
}

} // namespace

void supervisor_flash_flush(void) {
    supervisor_flash_lock();
    // After a failed write-back the cache keeps the data and the tick keeps running, so the
    // flush is tried again.
    if (port_internal_flash_flush()) {
        if (dirty) {
            supervisor_disable_tick();
        }
        dirty = false;
    }
    supervisor_flash_unlock();
}

bool supervisor_flash_is_dirty(void) { return dirty; }

void supervisor_flash_forget(void) {
    supervisor_flash_lock();
    if (dirty) {
        supervisor_disable_tick();
    }
    dirty = false;
    port_internal_flash_forget();
    supervisor_flash_unlock();
}

void supervisor_flash_init_vfs(fs_user_mount_t *vfs) {
    vfs->base.type = &kt_fat_vfs_type;
    vfs->blockdev.block_size = FILESYSTEM_BLOCK_SIZE;
    kt_vfs_blockdev_init_native(&vfs->blockdev, KT_OBJ_FROM_PTR(vfs), drive_read, drive_write, drive_ioctl);
    vfs->fatfs.drv = vfs;
    vfs->fatfs.part = 1;
    supervisor_flash_init();
}
