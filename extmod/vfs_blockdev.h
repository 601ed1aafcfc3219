// The block-device protocol between a FAT volume and its storage: either a Python-visible
// object with readblocks/writeblocks and ioctl (or the older sync/count), or a built-in device
// whose read, write and control are direct function calls (the flash drive, SD cards).
#pragma once

#include "py/obj.h"

// Flags of kt_vfs_blockdev_t (the file-system layer owns the bits above 0x04).
#define KT_BLOCKDEV_FLAG_NATIVE (0x0001)
#define KT_BLOCKDEV_FLAG_HAVE_IOCTL (0x0004)

// ioctl commands.
#define KT_BLOCKDEV_IOCTL_INIT (1)
#define KT_BLOCKDEV_IOCTL_DEINIT (2)
#define KT_BLOCKDEV_IOCTL_SYNC (3)
#define KT_BLOCKDEV_IOCTL_BLOCK_COUNT (4)
#define KT_BLOCKDEV_IOCTL_BLOCK_SIZE (5)
#define KT_BLOCKDEV_IOCTL_BLOCK_ERASE (6)

// Native device functions: 0 or a negative error; ioctl answers whether it handled the command.
typedef int (*kt_vfs_native_read_t)(kt_obj_t device, uint8_t *buf, uint32_t block, uint32_t num_blocks);
typedef int (*kt_vfs_native_write_t)(kt_obj_t device, const uint8_t *buf, uint32_t block, uint32_t num_blocks);
typedef bool (*kt_vfs_native_ioctl_t)(kt_obj_t device, uint32_t cmd, uint32_t arg, kt_int_t *out);

// What a built-in block device type offers in its protocol slot.
struct kt_vfs_native_blockdev_p_t {
    uint16_t name; // KT_QSTR_protocol_blockdev
    kt_vfs_native_read_t read;
    kt_vfs_native_write_t write;
    kt_vfs_native_ioctl_t ioctl;
};

struct kt_vfs_blockdev_t {
    uint16_t flags;
    size_t block_size;
    // A bound method and room for its arguments; native: slot 1 the device, slot 2 the function.
    kt_obj_t readblocks[5];
    kt_obj_t writeblocks[5]; // slot 0 null when the device cannot be written
    union {
        kt_obj_t ioctl[4]; // bound ioctl and its two arguments
        struct {
            kt_obj_t sync[2]; // may be null
            kt_obj_t count[2];
        } old;
    } u;
};

void kt_vfs_blockdev_init(kt_vfs_blockdev_t *self, kt_obj_t device);
// Makes self a native device over device's functions.
void kt_vfs_blockdev_init_native(kt_vfs_blockdev_t *self, kt_obj_t device, kt_vfs_native_read_t read,
                                 kt_vfs_native_write_t write, kt_vfs_native_ioctl_t ioctl);
int kt_vfs_blockdev_read(kt_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, uint8_t *buf);
// -EROFS (-30) for a device without writeblocks.
int kt_vfs_blockdev_write(kt_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, const uint8_t *buf);
// The device's answer: an int or None.
kt_obj_t kt_vfs_blockdev_ioctl(kt_vfs_blockdev_t *self, uintptr_t cmd, uintptr_t arg);

// A writable memoryview of a buffer for readblocks/writeblocks.
kt_obj_t kt_vfs_blockdev_view(uint8_t *buf, size_t len);
