// Calls from a FAT volume to its block device.

#include "extmod/vfs_blockdev.h"

#include "extmod/vfs_errno.h"
#include "py/objarray.h"
#include "py/objint.h"
#include "py/runtime.h"

namespace {

// Calls a method stored with room for its arguments: dest[0..1] the bound method, then args.
kt_obj_t call_stored(kt_obj_t *dest, size_t n_args) { return kt_call_method_n_kw(n_args, 0, dest); }

// A Python device reports success with None or 0 and failure with a negative number, which is
// passed through: -5 stays -5. A positive result fits neither and becomes -22.
int python_transfer(kt_obj_t *method, size_t block_size, size_t block_num, size_t num_blocks, uint8_t *buf) {
    // The argument slots behind the bound method are refilled for each transfer, so the method is
    // looked up only once, at init.
    method[2] = kt_obj_new_int_from_uint((kt_uint_t)block_num);
    method[3] = kt_vfs_blockdev_view(buf, num_blocks * block_size);
    kt_obj_t ret = call_stored(method, 2);
    method[3] = KT_OBJ_NULL; // the view must not outlive the caller's buffer
    if (ret == kt_const_none) {
        return 0;
    }
    kt_int_t value = kt_obj_get_int(ret);
    return value > 0 ? -KT_VFS_EINVAL : (int)value;
}

void store_method(kt_obj_t device, qstr name, kt_obj_t *dest) { kt_load_method_maybe(device, name, dest); }

} // namespace

// 'B' makes each item one unsigned byte, so len is a byte count.
kt_obj_t kt_vfs_blockdev_view(uint8_t *buf, size_t len) { return kt_obj_new_memoryview('B', len, buf); }

void kt_vfs_blockdev_init_native(kt_vfs_blockdev_t *self, kt_obj_t device, kt_vfs_native_read_t read,
                                 kt_vfs_native_write_t write, kt_vfs_native_ioctl_t ioctl) {
    // Flags are added to, not assigned, so the caller must have set them beforehand. HAVE_IOCTL is
    // set even for a null ioctl; kt_vfs_blockdev_ioctl tests the pointer itself.
    self->flags |= KT_BLOCKDEV_FLAG_NATIVE | KT_BLOCKDEV_FLAG_HAVE_IOCTL;
    self->readblocks[1] = device;
    // The function pointer is stored as an object-sized value and must be cast back to its exact
    // type before the call.
    self->readblocks[2] = (kt_obj_t)(uintptr_t)read;
    self->writeblocks[0] = (kt_obj_t)(uintptr_t)write; // null: the device cannot be written
    self->writeblocks[1] = device;
    self->writeblocks[2] = (kt_obj_t)(uintptr_t)write;
    self->u.ioctl[1] = device;
    self->u.ioctl[2] = (kt_obj_t)(uintptr_t)ioctl;
}

// Picks the access path once: native functions if the type offers them, else ioctl, else the older
// sync and count. The caller sets flags and block_size first.
void kt_vfs_blockdev_init(kt_vfs_blockdev_t *self, kt_obj_t device) {
    const kt_vfs_native_blockdev_p_t *native =
        (const kt_vfs_native_blockdev_p_t *)kt_proto_get(KT_QSTR_protocol_blockdev, device);
    if (native != nullptr) {
        kt_vfs_blockdev_init_native(self, device, native->read, native->write, native->ioctl);
        return;
    }
    // readblocks is required and its absence raises; writeblocks and ioctl are looked up leniently
    // and leave slot 0 null when missing.
    kt_load_method(device, KT_QSTR_readblocks, self->readblocks);
    store_method(device, KT_QSTR_writeblocks, self->writeblocks);
    store_method(device, KT_QSTR_ioctl, self->u.ioctl);
    if (self->u.ioctl[0] != KT_OBJ_NULL) {
        self->flags |= KT_BLOCKDEV_FLAG_HAVE_IOCTL;
        return;
    }
    // These slots share a union with ioctl, so they may be filled only once ioctl is known to be
    // absent. From here on the HAVE_IOCTL flag, not the slots, tells which member is in use.
    store_method(device, KT_QSTR_sync, self->u.old.sync);
    kt_load_method(device, KT_QSTR_count, self->u.old.count);
}

int kt_vfs_blockdev_read(kt_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, uint8_t *buf) {
    // The flag must be tested first, because slot 2 holds a function pointer for a native device
    // but an argument for a Python one.
    if (self->flags & KT_BLOCKDEV_FLAG_NATIVE) {
        kt_vfs_native_read_t read = (kt_vfs_native_read_t)(uintptr_t)self->readblocks[2];
        return read(self->readblocks[1], buf, (uint32_t)block_num, (uint32_t)num_blocks);
    }
    return python_transfer(self->readblocks, self->block_size, block_num, num_blocks, buf);
}

int kt_vfs_blockdev_write(kt_vfs_blockdev_t *self, size_t block_num, size_t num_blocks, const uint8_t *buf) {
    // One test serves both kinds of device, as native setup puts its write function in slot 0 as
    // well.
    if (self->writeblocks[0] == KT_OBJ_NULL) {
        return -KT_VFS_EROFS;
    }
    if (self->flags & KT_BLOCKDEV_FLAG_NATIVE) {
        kt_vfs_native_write_t write = (kt_vfs_native_write_t)(uintptr_t)self->writeblocks[2];
        return write(self->writeblocks[1], buf, (uint32_t)block_num, (uint32_t)num_blocks);
    }
    // The device only reads the view's bytes.
    return python_transfer(self->writeblocks, self->block_size, block_num, num_blocks, (uint8_t *)buf);
}

kt_obj_t kt_vfs_blockdev_ioctl(kt_vfs_blockdev_t *self, uintptr_t cmd, uintptr_t arg) {
    if (self->flags & KT_BLOCKDEV_FLAG_NATIVE) {
        kt_vfs_native_ioctl_t ioctl = (kt_vfs_native_ioctl_t)(uintptr_t)self->u.ioctl[2];
        kt_int_t out = 0;
        // A missing control function and an unhandled command both give None.
        if (ioctl == nullptr || !ioctl(self->u.ioctl[1], (uint32_t)cmd, (uint32_t)arg, &out)) {
            return kt_const_none;
        }
        return kt_obj_new_int(out);
    }
    if (self->flags & KT_BLOCKDEV_FLAG_HAVE_IOCTL) {
        self->u.ioctl[2] = kt_obj_new_small_int((kt_int_t)cmd);
        self->u.ioctl[3] = kt_obj_new_int_from_uint((kt_uint_t)arg);
        return call_stored(self->u.ioctl, 2);
    }
    // Older devices know just two commands. A sync without a sync method is silently accepted, and
    // other commands fall through to None.
    if (cmd == KT_BLOCKDEV_IOCTL_SYNC) {
        if (self->u.old.sync[0] != KT_OBJ_NULL) {
            call_stored(self->u.old.sync, 0);
        }
        return kt_const_none;
    }
    if (cmd == KT_BLOCKDEV_IOCTL_BLOCK_COUNT) {
        return call_stored(self->u.old.count, 0);
    }
    return kt_const_none;
}
