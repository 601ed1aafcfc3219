// The disk functions the FAT library calls, over the volume's block device. The USB drive glue
// calls the same functions on the drive's volume.

#include "extmod/vfs_errno.h"
#include "extmod/vfs_fat.h"
#include "lib/fat/fat_disk.h"
#include "lib/rtos/hwinfo.h"
#include "lib/rtos/random.h"
#include "py/objint.h"

namespace {

fs_user_mount_t *volume_of(void *drv) { return (fs_user_mount_t *)drv; }

// The device's answer to an ioctl as a number; None (or no answer) gives `otherwise`.
kt_int_t ioctl_number(fs_user_mount_t *vfs, uintptr_t cmd, kt_int_t otherwise) {
    kt_obj_t ret = kt_vfs_blockdev_ioctl(&vfs->blockdev, cmd, 0);
    return ret == kt_const_none ? otherwise : kt_obj_get_int(ret);
}

DSTATUS status_of(fs_user_mount_t *vfs, bool initialise) {
    if (initialise && (vfs->blockdev.flags & KT_BLOCKDEV_FLAG_HAVE_IOCTL) &&
        ioctl_number(vfs, KT_BLOCKDEV_IOCTL_INIT, 0) != 0) {
        return STA_NOINIT;
    }
    // A device that cannot be written says so up front, so the library refuses a change before
    // it holds half of it in memory.
    bool writable = vfs->blockdev.writeblocks[0] != KT_OBJ_NULL && kt_vfs_fat_writable_by_python(vfs);
    return writable ? 0 : STA_PROTECT;
}

} // namespace

DSTATUS disk_initialize(void *drv) {
    if (drv == nullptr) {
        return STA_NOINIT;
    }
    return status_of(volume_of(drv), true);
}

DSTATUS disk_status(void *drv) {
    if (drv == nullptr) {
        return STA_NOINIT;
    }
    return status_of(volume_of(drv), false);
}

DRESULT disk_read(void *drv, BYTE *buff, LBA_t sector, UINT count) {
    if (drv == nullptr) {
        return RES_NOTRDY;
    }
    return kt_vfs_blockdev_read(&volume_of(drv)->blockdev, sector, count, buff) == 0 ? RES_OK : RES_ERROR;
}

DRESULT disk_write(void *drv, const BYTE *buff, LBA_t sector, UINT count) {
    if (drv == nullptr) {
        return RES_NOTRDY;
    }
    int ret = kt_vfs_blockdev_write(&volume_of(drv)->blockdev, sector, count, buff);
    return ret == 0 ? RES_OK : ret == -KT_VFS_EROFS ? RES_WRPRT : RES_ERROR;
}

DRESULT disk_ioctl(void *drv, BYTE cmd, void *buff) {
    if (drv == nullptr) {
        return RES_NOTRDY;
    }
    fs_user_mount_t *vfs = volume_of(drv);
    switch (cmd) {
        case CTRL_SYNC: {
            // A device that answers a number other than 0 could not write back what it holds:
            // the close or sync that asked must not report success.
            kt_obj_t ret = kt_vfs_blockdev_ioctl(&vfs->blockdev, KT_BLOCKDEV_IOCTL_SYNC, 0);
            return kt_obj_is_small_int(ret) && kt_obj_small_int_value(ret) != 0 ? RES_ERROR : RES_OK;
        }
        case GET_SECTOR_COUNT: {
            kt_int_t count = ioctl_number(vfs, KT_BLOCKDEV_IOCTL_BLOCK_COUNT, -1);
            if (count < 0) {
                return RES_ERROR;
            }
            *(LBA_t *)buff = (LBA_t)count;
            return RES_OK;
        }
        case GET_SECTOR_SIZE: {
            kt_int_t size = ioctl_number(vfs, KT_BLOCKDEV_IOCTL_BLOCK_SIZE, FF_SS);
            vfs->blockdev.block_size = (size_t)size;
            *(WORD *)buff = (WORD)size;
            return RES_OK;
        }
        case GET_BLOCK_SIZE:
            *(DWORD *)buff = 1;
            return RES_OK;
        case IOCTL_INIT:
            *(DSTATUS *)buff = status_of(vfs, true);
            return RES_OK;
        case IOCTL_STATUS:
            *(DSTATUS *)buff = status_of(vfs, false);
            return RES_OK;
        default:
            return RES_PARERR;
    }
}

DWORD get_fattime(void) {
    // Every entry gets one fixed time: the board has no clock it could trust.
    return 0x49218571; // 2016-09-01 16:43:34
}

DWORD make_volid(void) {
    DWORD id = 0;
    if (sys_csrand_get(&id, sizeof id) != 0) {
        uint8_t uid[4] = {0, 0, 0, 0};
        hwinfo_get_device_id(uid, sizeof uid);
        id = (DWORD)uid[0] | (DWORD)uid[1] << 8 | (DWORD)uid[2] << 16 | (DWORD)uid[3] << 24;
    }
    return id;
}
