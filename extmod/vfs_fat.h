// The FAT volume type VfsFat: a FAT file system on a block device, offered to Python as a
// volume of the virtual file system, and to the USB drive through the disk functions.
#pragma once

#include "extmod/vfs.h"
#include "extmod/vfs_blockdev.h"
#include "lib/fat/fat.h"

// Flags of the volume's block device beyond the block-device layer's own.
#define KT_BLOCKDEV_FLAG_FREE_OBJ (0x0002)                 // made from Python
#define KT_BLOCKDEV_FLAG_NO_FILESYSTEM (0x0008)            // mount(..., mkfs=True) must format
#define KT_BLOCKDEV_FLAG_USB_WRITABLE (0x0010)
#define KT_BLOCKDEV_FLAG_CONCURRENT_WRITE_PROTECTED (0x0020)
#define KT_BLOCKDEV_FLAG_LOCKED (0x0040)
#define KT_BLOCKDEV_FLAG_IGNORE_WRITE_PROTECTION (0x0080)  // the supervisor writes while USB owns it

struct fs_user_mount_t {
    kt_obj_base_t base;
    kt_vfs_blockdev_t blockdev;
    FATFS fatfs; // fatfs.drv points back here
    int8_t lock_count;
};

extern const kt_obj_type_t kt_fat_vfs_type;
extern const kt_obj_type_t kt_type_vfs_fat_fileio;
extern const kt_obj_type_t kt_type_vfs_fat_textio;

// OS error numbers of the FAT library's results, indexed by the result.
extern const uint8_t fresult_to_errno_table[20];
int kt_vfs_fat_errno(FRESULT res);
// Raises OSError for a failed result.
KT_NORETURN void kt_vfs_fat_raise(FRESULT res);
// The same for a result about the file at `path`; a lock conflict says the file is open
// (OSError(EIO, "the file is open", path)).
KT_NORETURN void kt_vfs_fat_raise_path(FRESULT res, kt_obj_t path);
// File objects dropped without close() keep their locks and places among the open files until
// the collector closes them: after such a conflict this collects, closes the dropped files that
// dead machine-stack slots still point at, and returns true (ask again).
bool kt_vfs_fat_collect_if_locked(FRESULT res);
// Closes every open file whose object no program root reaches (vfs_fat_file.cpp).
void kt_vfs_fat_close_dropped_files();
// Closes every open file, at the end of a run while the heap still works: a block device
// written in Python gets its last writes.
void kt_vfs_fat_close_all_files();

inline bool kt_vfs_fat_writable_by_python(const fs_user_mount_t *vfs) {
    uint16_t f = vfs->blockdev.flags;
    return (f & KT_BLOCKDEV_FLAG_IGNORE_WRITE_PROTECTION) ||
           (f & (KT_BLOCKDEV_FLAG_USB_WRITABLE | KT_BLOCKDEV_FLAG_CONCURRENT_WRITE_PROTECTED)) !=
               (KT_BLOCKDEV_FLAG_USB_WRITABLE | KT_BLOCKDEV_FLAG_CONCURRENT_WRITE_PROTECTED);
}

inline bool kt_vfs_fat_writable_by_usb(const fs_user_mount_t *vfs) {
    uint16_t f = vfs->blockdev.flags;
    return !(f & KT_BLOCKDEV_FLAG_CONCURRENT_WRITE_PROTECTED) ||
           (f & (KT_BLOCKDEV_FLAG_USB_WRITABLE | KT_BLOCKDEV_FLAG_IGNORE_WRITE_PROTECTION));
}

// Formats the volume's device (FM_FAT | FM_SFD, then FM_FAT32 when that cannot be laid out).
FRESULT kt_vfs_fat_mkfs(fs_user_mount_t *vfs);
// The FAT library's sync of the volume's device.
void kt_vfs_fat_sync(fs_user_mount_t *vfs);
// The file object for path and mode (the volume's open).
kt_obj_t kt_vfs_fat_file_open(fs_user_mount_t *vfs, kt_obj_t path, kt_obj_t mode);
// Seconds since 1970 of a FAT date and time.
int64_t kt_vfs_fat_timestamp(WORD fdate, WORD ftime);
