// The board's drive: the FAT volume in flash (created with its default files on a blank
// flash), the rules that decide whether the USB host or Python may write a volume, and the
// delayed flush of cached writes driven by the supervisor tick.
#pragma once

#include "extmod/vfs_fat.h"

// Mounts the drive at "/", formatting it first when it holds no file system and creation is
// allowed (or always with force_create). False: no usable drive.
bool filesystem_init(bool create_allowed, bool force_create);
// Writes back everything cached and releases the RAM cache.
void filesystem_flush(void);
bool filesystem_present(void);
// The drive's volume, or null when it is not mounted.
fs_user_mount_t *filesystem_lodestone(void);

void filesystem_set_writable_by_usb(fs_user_mount_t *vfs, bool usb_writable);
void filesystem_set_concurrent_write_protection(fs_user_mount_t *vfs, bool concurrent_write_protection);
void filesystem_set_ignore_write_protection(fs_user_mount_t *vfs, bool ignore);
void filesystem_set_internal_writable_by_usb(bool usb_writable);
void filesystem_set_internal_concurrent_write_protection(bool concurrent_write_protection);
bool filesystem_is_writable_by_python(fs_user_mount_t *vfs);
bool filesystem_is_writable_by_usb(fs_user_mount_t *vfs);

// The volume that holds path (null: none) and the path inside it.
fs_user_mount_t *filesystem_for_path(const char *path, const char **path_under_mount);

// At the start of every interpreter instance: the drive's static root record is linked at the
// tail of the mount table again (even after storage.umount("/") in an earlier run), records of
// earlier instances are dropped and the current directory is forgotten.
void filesystem_relink_root(void);

// The flush timer: every tick (interrupt context), and the background work it requests.
void filesystem_tick(void);
void filesystem_background(void);
