// The storage module's work: mount records, the writability switches and the drive's erase.

#include "shared-bindings/storage/__init__.h"

#include <cstring>

#include "extmod/vfs.h"
#include "extmod/vfs_errno.h"
#include "extmod/vfs_fat.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "shared-bindings/os/__init__.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/port_hooks.h"
#include "supervisor/shared/tick.h"

namespace {

// Mounts, unmounts, remounts and erases volumes for Python's storage module. Mounting checks the
// path, calls the volume object's own mount method, sets who may write, and adds the record to the
// mount table last, so an exception on the way leaves the table unchanged. The readonly argument
// is Python's view: the same value is passed on as USB's permission to write. is_directory() turns
// an exception from common_hal_os_stat() into a plain false, so a missing directory gets the mount
// error instead.
bool is_directory(const char *path) {
    volatile bool dir = false; // set before a jump can arrive
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t *items;
        kt_obj_get_array_fixed_n(common_hal_os_stat(path), 10, &items);
        dir = (kt_obj_get_int(items[0]) & KT_S_IFDIR) != 0;
        // Needed on the path without an exception; a jump has already taken the buffer off the
        // chain.
        nlr_pop();
    } else {
        dir = false;
    }
    return dir;
}

void call_mount(kt_obj_t vfs_obj, bool readonly) {
    kt_obj_t call[4];
    // Fills the first two slots with the method and its self; the two arguments follow, the second
    // being false so that mounting does not format.
    kt_load_method(vfs_obj, KT_QSTR_mount, call);
    call[2] = kt_obj_new_bool(readonly);
    call[3] = kt_const_false;
    kt_call_method_n_kw(2, 0, call);
}

} // namespace

void common_hal_storage_mount(kt_obj_t vfs_obj, const char *path_in, bool readonly) {
    const char *path = common_hal_os_path_abspath(path_in);
    size_t len = strlen(path);
    kt_vfs_mount_t *record = m_new_obj(kt_vfs_mount_t);
    // The record keeps this pointer, which works because common_hal_os_path_abspath() returned a
    // fresh heap string.
    record->str = path;
    record->len = len;
    record->obj = vfs_obj;
    record->next = nullptr;
    bool at_root = strcmp(path, "/") == 0;
    if (!at_root && !is_directory(path)) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("Mount point directory missing"));
    }
    // Volumes mount on directories of the root volume only, and "/" holds one volume.
    const char *rest;
    kt_vfs_mount_t *existing = kt_vfs_lookup_path(path, &rest);
    bool covered = existing != KT_VFS_NONE && existing != KT_VFS_ROOT;
    // A length of 1 marks the volume at "/". With that one mounted, "/sd" is allowed; a second
    // volume at "/sd", or one at "/sd/x" below it, gets EPERM, and so does a second one at "/".
    if ((covered && (at_root || existing->len != 1)) || (at_root && kt_vfs_find_mount("/", 1) != nullptr)) {
        kt_raise_OSError(KT_VFS_EPERM);
    }
    call_mount(vfs_obj, readonly);
    fs_user_mount_t *vfs = (fs_user_mount_t *)KT_OBJ_TO_PTR(vfs_obj);
    filesystem_set_writable_by_usb(vfs, readonly);
    filesystem_set_concurrent_write_protection(vfs, true);
    kt_vfs_mount_push(record);
}

void common_hal_storage_umount_path(const char *path) {
    const char *abs = common_hal_os_path_abspath(path);
    kt_vfs_umount(kt_obj_new_str(abs, strlen(abs)));
}

void common_hal_storage_umount_object(kt_obj_t vfs_obj) { kt_vfs_umount(vfs_obj); }

void common_hal_storage_remount(const char *path_in, bool readonly, bool disable_concurrent_write_protection) {
    const char *path = common_hal_os_path_abspath(path_in);
    const char *rest;
    fs_user_mount_t *vfs = filesystem_for_path(path, &rest);
    // The path has to name the volume's top: anything below it leaves a longer rest and raises
    // EINVAL.
    if (vfs == nullptr || strcmp(rest, "/") != 0) {
        kt_raise_OSError(KT_VFS_EINVAL);
    }
    filesystem_set_writable_by_usb(vfs, readonly);
    filesystem_set_concurrent_write_protection(vfs, !disable_concurrent_write_protection);
    vfs->blockdev.flags &= (uint16_t)~KT_BLOCKDEV_FLAG_LOCKED;
}

kt_obj_t common_hal_storage_getmount(const char *path_in) {
    const char *path = common_hal_os_path_abspath(path_in);
    kt_vfs_mount_t *record = kt_vfs_find_mount(path, strlen(path));
    if (record == nullptr) {
        kt_raise_OSError(KT_VFS_EINVAL);
    }
    return record->obj;
}

void common_hal_storage_erase_filesystem(bool extended) {
    // The USB stack would be told to detach here; this board's drive cannot be detached.
    kt_hal_delay_ms(1000);
    filesystem_init(false, true);
    // The reset would lose whatever is still buffered, so the flush has to come before it.
    filesystem_flush();
    reset_cpu();
}
