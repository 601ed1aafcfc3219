// The VfsFat volume type: its construction, the volume methods and its properties.

#include "extmod/vfs_fat.h"

#include <cstring>

#include "extmod/vfs_errno.h"
#include "py/argcheck.h"
#include "py/gc.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "shared/timeutils/timeutils.h"
#include "supervisor/shared/background_callback.h"

// Presents a FAT volume on a block device as a Python object, with FAT library results turned into
// OSError numbers by this table, which is indexed by FRESULT and must keep that order.
// Construction binds the device and tries to mount it; a blank device is only flagged, and the
// mount method then formats or refuses it. Directory, removal, rename, time and label changes
// first pass require_writable. Removal and rename try again after a garbage collection when an
// open file blocks them. Listings are iterators that hold the volume and an open directory.
constinit const uint8_t fresult_to_errno_table[20] = {
    0,              // FR_OK
    KT_VFS_EIO,     // FR_DISK_ERR
    KT_VFS_EIO,     // FR_INT_ERR
    KT_VFS_EBUSY,   // FR_NOT_READY
    KT_VFS_ENOENT,  // FR_NO_FILE
    KT_VFS_ENOENT,  // FR_NO_PATH
    KT_VFS_EINVAL,  // FR_INVALID_NAME
    KT_VFS_EACCES,  // FR_DENIED
    KT_VFS_EEXIST,  // FR_EXIST
    KT_VFS_EINVAL,  // FR_INVALID_OBJECT
    KT_VFS_EROFS,   // FR_WRITE_PROTECTED
    KT_VFS_ENODEV,  // FR_INVALID_DRIVE
    KT_VFS_ENODEV,  // FR_NOT_ENABLED
    KT_VFS_ENODEV,  // FR_NO_FILESYSTEM
    KT_VFS_EIO,     // FR_MKFS_ABORTED
    KT_VFS_EIO,     // FR_TIMEOUT
    KT_VFS_EIO,     // FR_LOCKED
    KT_VFS_ENOMEM,  // FR_NOT_ENOUGH_CORE
    KT_VFS_EMFILE,  // FR_TOO_MANY_OPEN_FILES
    KT_VFS_EINVAL,  // FR_INVALID_PARAMETER
};

int kt_vfs_fat_errno(FRESULT res) {
    // A result beyond the table is reported as a plain I/O error.
    return res < KT_ARRAY_SIZE(fresult_to_errno_table) ? fresult_to_errno_table[res] : (int)KT_VFS_EIO;
}

void kt_vfs_fat_raise(FRESULT res) { kt_raise_OSError(kt_vfs_fat_errno(res)); }

void kt_vfs_fat_raise_path(FRESULT res, kt_obj_t path) {
    // Only a locked file gets the text and the path; other results raise the bare number.
    if (res != FR_LOCKED) {
        kt_vfs_fat_raise(res);
    }
    // "[Errno 5] the file is open: 'x.txt'": the board's number, with what it means here.
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 16, &print);
    kt_cprintf(&print, KT_ERROR_TEXT("the file is open"));
    kt_obj_t args[3] = {kt_obj_new_small_int(kt_vfs_fat_errno(res)), kt_obj_new_str_from_vstr(&text), path};
    nlr_raise(kt_obj_new_exception_args(&kt_type_OSError, 3, args));
}

// File objects that the program dropped without closing may still hold locks or file slots, and a
// collection lets them be closed. True means that one more try is worthwhile, not that anything
// was freed; false means the result has another cause and should be reported as it is.
bool kt_vfs_fat_collect_if_locked(FRESULT res) {
    if (res != FR_LOCKED && res != FR_TOO_MANY_OPEN_FILES) {
        return false;
    }
    gc_collect();
    background_callback_run_all(); // closes put off by the collection (Python block devices)
    kt_vfs_fat_close_dropped_files();
    return true;
}

namespace {

// Midnight of 2000-01-01, the date of the root directory.
constexpr int64_t root_timestamp = 946684800;
constexpr int fat_first_year = 1980;
// The year field of a FAT date has seven bits counted from 1980: 1980 + 127 = 2107.
constexpr int fat_last_year = 2107;

fs_user_mount_t *vfs_of(kt_obj_t self) { return (fs_user_mount_t *)KT_OBJ_TO_PTR(self); }

void check(FRESULT res) {
    if (res != FR_OK) {
        kt_vfs_fat_raise(res);
    }
}

void require_writable(fs_user_mount_t *vfs) {
    if (!kt_vfs_fat_writable_by_python(vfs)) {
        kt_raise_OSError(KT_VFS_EROFS);
    }
}

// Follows the order of Python's os.stat: mode, five fields that are zero here, size, then access,
// modification and change time, which all carry the one time given.
kt_obj_t stat_tuple(kt_int_t mode, FSIZE_t size, int64_t t) {
    kt_obj_t time = kt_obj_new_int_from_ll(t);
    kt_obj_t zero = kt_obj_new_small_int(0);
    kt_obj_t items[10] = {kt_obj_new_small_int(mode), zero, zero, zero, zero, zero,
                          kt_obj_new_int_from_uint(size), time, time, time};
    return kt_obj_new_tuple(10, items);
}

// The root has no directory entry of its own, so the library's f_stat cannot describe it.
bool is_root(const char *path) { return path[0] == 0 || (path[0] == '/' && path[1] == 0); }

// ---- Construction ----

kt_obj_t vfs_fat_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    fs_user_mount_t *vfs = kt_obj_malloc(fs_user_mount_t, type);
    vfs->blockdev.flags = KT_BLOCKDEV_FLAG_FREE_OBJ;
    vfs->blockdev.block_size = FF_SS;
    // The library hands drv to the disk functions, so it must be set before f_mount reads the
    // first sector.
    vfs->fatfs.drv = vfs;
    vfs->fatfs.part = 0;
    kt_vfs_blockdev_init(&vfs->blockdev, args[0]);
    // The FAT library works in 512-byte sectors only; other devices would be read wrongly.
    if (vfs->blockdev.flags & KT_BLOCKDEV_FLAG_HAVE_IOCTL) {
        kt_obj_t size = kt_vfs_blockdev_ioctl(&vfs->blockdev, KT_BLOCKDEV_IOCTL_BLOCK_SIZE, 0);
        // None means the device does not state a size; the FF_SS set above then stands, as it does
        // for a device without ioctl.
        if (size != kt_const_none && kt_obj_get_int(size) != FF_SS) {
            kt_raise_OSError(KT_VFS_EINVAL);
        }
    }
    FRESULT res = f_mount(&vfs->fatfs);
    // Accepted so that a blank device still yields an object that can be formatted. Other failures
    // end construction.
    if (res == FR_NO_FILESYSTEM) {
        vfs->blockdev.flags |= KT_BLOCKDEV_FLAG_NO_FILESYSTEM;
    } else {
        check(res);
    }
    return KT_OBJ_FROM_PTR(vfs);
}

// ---- Volume methods ----

kt_obj_t vfs_fat_mount(kt_obj_t self_in, kt_obj_t readonly, kt_obj_t mkfs) {
    fs_user_mount_t *vfs = vfs_of(self_in);
    // A volume that Python mounts read-only is the USB host's to write.
    if (kt_obj_is_true(readonly)) {
        // The flag is set or cleared on each mount, so it reflects the latest call, and it changes
        // even if the call then fails for lack of a file system.
        vfs->blockdev.flags |= KT_BLOCKDEV_FLAG_USB_WRITABLE;
    } else {
        vfs->blockdev.flags &= (uint16_t)~KT_BLOCKDEV_FLAG_USB_WRITABLE;
    }
    if (vfs->blockdev.flags & KT_BLOCKDEV_FLAG_NO_FILESYSTEM) {
        if (!kt_obj_is_true(mkfs)) {
            kt_raise_OSError(KT_VFS_ENODEV);
        }
        // Formatting alone does not load the new file system, so it is mounted again. The flag
        // goes last: if either step raises, the volume still counts as unformatted.
        check(kt_vfs_fat_mkfs(vfs));
        check(f_mount(&vfs->fatfs));
        vfs->blockdev.flags &= (uint16_t)~KT_BLOCKDEV_FLAG_NO_FILESYSTEM;
    }
    return kt_const_none;
}

// Nothing to release here, but kt_vfs_umount calls this method on the volume it unlinks, so it
// must exist.
kt_obj_t vfs_fat_umount(kt_obj_t self_in) { return kt_const_none; }

kt_obj_t vfs_fat_mkfs_static(kt_obj_t device) {
    // A temporary volume serves only to bind the device; its constructor tolerates a missing file
    // system, which makes blank devices formattable. The caller gets None and creates its own
    // volume afterwards.
    kt_obj_t vfs = vfs_fat_make_new(&kt_fat_vfs_type, 1, 0, &device);
    check(kt_vfs_fat_mkfs(vfs_of(vfs)));
    return kt_const_none;
}

kt_obj_t vfs_fat_open(kt_obj_t self_in, kt_obj_t path, kt_obj_t mode) {
    return kt_vfs_fat_file_open(vfs_of(self_in), path, mode);
}

kt_obj_t vfs_fat_mkdir(kt_obj_t self_in, kt_obj_t path) {
    fs_user_mount_t *vfs = vfs_of(self_in);
    require_writable(vfs);
    check(f_mkdir(&vfs->fatfs, kt_vfs_path_text(path)));
    return kt_const_none;
}

// Removes a file (want_dir false) or an empty directory, after checking which it is.
kt_obj_t remove_entry(kt_obj_t self_in, kt_obj_t path_in, bool want_dir) {
    fs_user_mount_t *vfs = vfs_of(self_in);
    require_writable(vfs);
    const char *path = kt_vfs_path_text(path_in);
    FILINFO fno;
    check(f_stat(&vfs->fatfs, path, &fno));
    // f_unlink takes files and empty directories alike, so the kind is compared beforehand: rmdir
    // on a file gives ENOTDIR, remove on a directory EISDIR.
    bool is_dir = (fno.fattrib & AM_DIR) != 0;
    if (is_dir != want_dir) {
        kt_raise_OSError(want_dir ? KT_VFS_ENOTDIR : KT_VFS_EISDIR);
    }
    FRESULT res = f_unlink(&vfs->fatfs, path);
    // Only one retry: if the file is still locked after the collection, it is really in use and
    // the error names it.
    if (kt_vfs_fat_collect_if_locked(res)) {
        res = f_unlink(&vfs->fatfs, path);
    }
    if (res != FR_OK) {
        kt_vfs_fat_raise_path(res, path_in);
    }
    return kt_const_none;
}

kt_obj_t vfs_fat_remove(kt_obj_t self_in, kt_obj_t path) { return remove_entry(self_in, path, false); }
kt_obj_t vfs_fat_rmdir(kt_obj_t self_in, kt_obj_t path) { return remove_entry(self_in, path, true); }

kt_obj_t vfs_fat_rename(kt_obj_t self_in, kt_obj_t old_in, kt_obj_t new_in) {
    fs_user_mount_t *vfs = vfs_of(self_in);
    require_writable(vfs);
    const char *old_path = kt_vfs_path_text(old_in);
    const char *new_path = kt_vfs_path_text(new_in);
    FRESULT res = f_rename(&vfs->fatfs, old_path, new_path);
    if (kt_vfs_fat_collect_if_locked(res)) {
        res = f_rename(&vfs->fatfs, old_path, new_path);
    }
    // f_rename does not overwrite; it reports FR_EXIST and leaves both entries alone. The target
    // is then removed and the rename repeated.
    if (res == FR_EXIST) {
        // Renaming onto an existing file replaces it; a directory is never replaced.
        FILINFO fno;
        check(f_stat(&vfs->fatfs, new_path, &fno));
        if (fno.fattrib & AM_DIR) {
            kt_raise_OSError(KT_VFS_EISDIR);
        }
        res = f_unlink(&vfs->fatfs, new_path);
        if (kt_vfs_fat_collect_if_locked(res)) {
            res = f_unlink(&vfs->fatfs, new_path);
        }
        if (res != FR_OK) {
            // A failure here concerns the file being replaced, so it names the new path; the check
            // after the block names the old one.
            kt_vfs_fat_raise_path(res, new_in);
        }
        res = f_rename(&vfs->fatfs, old_path, new_path);
    }
    if (res != FR_OK) {
        kt_vfs_fat_raise_path(res, old_in);
    }
    return kt_const_none;
}

kt_obj_t vfs_fat_chdir(kt_obj_t self_in, kt_obj_t path) {
    check(f_chdir(&vfs_of(self_in)->fatfs, kt_vfs_path_text(path)));
    return kt_const_none;
}

kt_obj_t vfs_fat_getcwd(kt_obj_t self_in) {
    char buf[96];
    // A directory path too long for the buffer makes the library answer FR_NOT_ENOUGH_CORE, which
    // the table turns into ENOMEM.
    check(f_getcwd(&vfs_of(self_in)->fatfs, buf, sizeof buf));
    return kt_obj_new_str(buf, strlen(buf));
}

kt_obj_t vfs_fat_stat(kt_obj_t self_in, kt_obj_t path_in) {
    const char *path = kt_vfs_path_text(path_in);
    if (is_root(path)) {
        return stat_tuple(KT_S_IFDIR, 0, root_timestamp);
    }
    FILINFO fno;
    FRESULT res = f_stat(&vfs_of(self_in)->fatfs, path, &fno);
    if (res != FR_OK) {
        // Raising needs an exception object, so when allocation is not possible a failed lookup
        // answers None, and callers in that state must expect it.
        if (!gc_alloc_possible()) {
            return kt_const_none;
        }
        kt_vfs_fat_raise(res);
    }
    return stat_tuple((fno.fattrib & AM_DIR) ? KT_S_IFDIR : KT_S_IFREG, fno.fsize,
                      kt_vfs_fat_timestamp(fno.fdate, fno.ftime));
}

kt_obj_t vfs_fat_statvfs(kt_obj_t self_in, kt_obj_t path) {
    FATFS *fs = &vfs_of(self_in)->fatfs;
    DWORD free_clusters;
    // The figures are for the whole volume; the path argument is not looked at.
    check(f_getfree(fs, &free_clusters));
    kt_obj_t cluster = kt_obj_new_int_from_uint((kt_uint_t)fs->csize * FF_SS);
    kt_obj_t free_obj = kt_obj_new_int_from_uint(free_clusters);
    kt_obj_t zero = kt_obj_new_small_int(0);
    // Python's statvfs order: block and fragment size are both one cluster, then total, free and
    // available clusters. The library's n_fatent includes two reserved FAT entries, hence the
    // subtraction. With csize 8 a cluster is 8 * 512 = 4096 bytes. The last item is the longest
    // file name.
    kt_obj_t items[10] = {cluster, cluster, kt_obj_new_int_from_uint(fs->n_fatent - 2), free_obj, free_obj,
                          zero, zero, zero, zero, kt_obj_new_small_int(FF_MAX_LFN)};
    return kt_obj_new_tuple(10, items);
}

// A modification time in whole seconds since 1970 as a FAT date and time; ValueError outside
// the years FAT can hold.
void fat_time_of(kt_obj_t seconds, WORD *fdate, WORD *ftime) {
    // Split with the runtime's own integer operations, since the seconds may be a big int; only
    // the quotient and remainder have to fit a machine integer.
    kt_obj_t day_obj = kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, seconds, kt_obj_new_small_int(86400));
    kt_obj_t secs_obj = kt_binary_op(KT_BINARY_OP_MODULO, seconds, kt_obj_new_small_int(86400));
    kt_int_t days;
    kt_int_t secs;
    int64_t first = timeutils_days_from_civil(fat_first_year, 1, 1);
    int64_t last = timeutils_days_from_civil(fat_last_year, 12, 31);
    // Both end days are allowed. A day number too large for kt_int_t is out of range as well, so
    // it gets the same error.
    if (!kt_obj_get_int_maybe(day_obj, &days) || !kt_obj_get_int_maybe(secs_obj, &secs) || days < first ||
        days > last) {
        kt_raise_ValueError(KT_ERROR_TEXT("time out of range for the file system"));
    }
    int64_t year;
    unsigned month, day;
    // For 2024-03-15 13:45:31 the date becomes 44 << 9 | 3 << 5 | 15 = 22639 and the time 13 << 11
    // | 45 << 5 | 15 = 28079. Seconds are stored halved, so an odd second is rounded down, here to
    // 30.
    timeutils_civil_from_days(days, &year, &month, &day);
    *fdate = (WORD)(((year - fat_first_year) << 9) | (month << 5) | day);
    *ftime = (WORD)(((secs / 3600) << 11) | ((secs / 60 % 60) << 5) | (secs % 60 / 2));
}

kt_obj_t vfs_fat_utime(kt_obj_t self_in, kt_obj_t path_in, kt_obj_t times) {
    fs_user_mount_t *vfs = vfs_of(self_in);
    const char *path = kt_vfs_path_text(path_in);
    if (!kt_obj_is_exact_type(times, &kt_type_tuple)) {
        kt_raise_TypeError(KT_ERROR_TEXT("times must be a tuple of (atime, mtime)"));
    }
    kt_obj_t *items;
    kt_obj_get_array_fixed_n(times, 2, &items);
    // Only the second item, the modification time, is checked and used. It must be an exact int;
    // floats are refused rather than truncated.
    if (!kt_obj_is_small_int(items[1]) && !kt_obj_is_exact_type(items[1], &kt_type_int)) {
        kt_raise_TypeError_int_conversion(items[1]);
    }
    require_writable(vfs);
    // f_utime reads just the date and time fields, so the others may stay unset.
    FILINFO fno;
    fat_time_of(items[1], &fno.fdate, &fno.ftime);
    check(f_utime(&vfs->fatfs, path, &fno));
    return kt_const_none;
}

// ---- Listing ----

struct vfs_fat_ilistdir_t {
    kt_obj_base_t base;
    kt_obj_t vfs; // keeps the volume the DIR points into alive
    // Names come back in the type of the path that was asked for: bytes for a bytes path,
    // otherwise str.
    bool is_str;
    // True only between a successful f_opendir and the close, so the directory is closed at most
    // once.
    bool open;
    DIR dir;
};

// Runs at the end of a listing, on a read error and from the finaliser; the flag makes repeated
// calls harmless.
void ilistdir_close(vfs_fat_ilistdir_t *self) {
    if (self->open) {
        self->open = false;
        f_closedir(&self->dir);
    }
}

kt_obj_t ilistdir_next(kt_obj_t self_in) {
    vfs_fat_ilistdir_t *self = (vfs_fat_ilistdir_t *)KT_OBJ_TO_PTR(self_in);
    // A finished or failed listing keeps reporting its end instead of reading a closed directory.
    if (!self->open) {
        return KT_OBJ_NULL;
    }
    FILINFO fno;
    FRESULT res = f_readdir(&self->dir, &fno);
    // The library marks the end of a directory with an empty name and FR_OK, so both conditions
    // stop the listing, but only an error gets past the check below.
    if (res != FR_OK || fno.fname[0] == 0) {
        ilistdir_close(self);
        check(res); // a failing disk is an error, not the end of the listing
        return KT_OBJ_NULL;
    }
    size_t len = strlen(fno.fname);
    kt_obj_t name = self->is_str ? kt_obj_new_str(fno.fname, len) : kt_obj_new_bytes((const uint8_t *)fno.fname, len);
    // Name, type, inode (zero, as FAT has none) and size.
    kt_obj_t items[4] = {name, kt_obj_new_small_int((fno.fattrib & AM_DIR) ? KT_S_IFDIR : KT_S_IFREG),
                         kt_obj_new_small_int(0), kt_obj_new_int_from_uint(fno.fsize)};
    return kt_obj_new_tuple(4, items);
}

// Closes the directory of a listing that was dropped before its end.
kt_obj_t ilistdir_del(kt_obj_t self_in) {
    ilistdir_close((vfs_fat_ilistdir_t *)KT_OBJ_TO_PTR(self_in));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(ilistdir_del_obj, ilistdir_del);

const kt_rom_map_elem_t ilistdir_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___del__), KT_ROM_PTR(&ilistdir_del_obj)},
};
KT_DEFINE_CONST_DICT(ilistdir_locals, ilistdir_locals_table);

}  // namespace
KT_DEFINE_CONST_OBJ_TYPE(vfs_fat_ilistdir_type, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, ilistdir_next,
                         locals_dict, &ilistdir_locals);
namespace {

kt_obj_t vfs_fat_ilistdir(size_t n_args, const kt_obj_t *args) {
    fs_user_mount_t *vfs = vfs_of(args[0]);
    kt_obj_t path_obj = n_args > 1 ? args[1] : KT_ROM_QSTR(KT_QSTR_);
    const char *path = kt_vfs_path_text(path_obj);
    vfs_fat_ilistdir_t *iter = kt_obj_malloc_with_finaliser(vfs_fat_ilistdir_t, &vfs_fat_ilistdir_type);
    iter->vfs = args[0];
    iter->is_str = !kt_obj_is_exact_type(path_obj, &kt_type_bytes);
    // Must be set before f_opendir, whose failure raises: the finaliser will still see this object
    // and must not close a directory that was never opened.
    iter->open = false;
    check(f_opendir(&vfs->fatfs, &iter->dir, path));
    iter->open = true;
    return KT_OBJ_FROM_PTR(iter);
}

// ---- Properties: readonly and label ----

void vfs_fat_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    fs_user_mount_t *vfs = vfs_of(self_in);
    // The runtime's attribute convention: a null dest[0] asks for a value; a sentinel there with a
    // value in dest[1] asks to store it, and a null dest[1] to delete.
    if (dest[0] == KT_OBJ_NULL) {
        if (attr == KT_QSTR_readonly) {
            dest[0] = kt_obj_new_bool(!kt_vfs_fat_writable_by_python(vfs));
        } else if (attr == KT_QSTR_label) {
            char label[34];
            check(f_getlabel(&vfs->fatfs, label, nullptr));
            dest[0] = kt_obj_new_str(label, strlen(label));
        } else {
            dest[1] = KT_OBJ_SENTINEL; // not a property: look in the methods
        }
        return;
    }
    // Only label can be stored. Clearing dest[0] reports success; a deletion or another name
    // leaves dest untouched, which tells the runtime that it was not handled.
    if (dest[0] == KT_OBJ_SENTINEL && dest[1] != KT_OBJ_NULL && attr == KT_QSTR_label) {
        require_writable(vfs);
        check(f_setlabel(&vfs->fatfs, kt_vfs_path_text(dest[1])));
        dest[0] = KT_OBJ_NULL;
    }
}

// VfsFat.mkfs(device), called on the class.
KT_DEFINE_CONST_FUN_OBJ_1(vfs_fat_mkfs_fun_obj, vfs_fat_mkfs_static);
// The staticmethod wrapper keeps the class or instance out of the arguments, so the function
// receives the device alone.
KT_CONSTINIT const kt_obj_static_class_method_t vfs_fat_mkfs_obj = {{&kt_type_staticmethod},
                                                                 KT_ROM_PTR(&vfs_fat_mkfs_fun_obj)};

KT_DEFINE_CONST_FUN_OBJ_3(vfs_fat_mount_obj, vfs_fat_mount);
KT_DEFINE_CONST_FUN_OBJ_1(vfs_fat_umount_obj, vfs_fat_umount);
KT_DEFINE_CONST_FUN_OBJ_3(vfs_fat_open_obj, vfs_fat_open);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(vfs_fat_ilistdir_obj, 1, 2, vfs_fat_ilistdir);
KT_DEFINE_CONST_FUN_OBJ_2(vfs_fat_mkdir_obj, vfs_fat_mkdir);
KT_DEFINE_CONST_FUN_OBJ_2(vfs_fat_remove_obj, vfs_fat_remove);
KT_DEFINE_CONST_FUN_OBJ_2(vfs_fat_rmdir_obj, vfs_fat_rmdir);
KT_DEFINE_CONST_FUN_OBJ_3(vfs_fat_rename_obj, vfs_fat_rename);
KT_DEFINE_CONST_FUN_OBJ_2(vfs_fat_chdir_obj, vfs_fat_chdir);
KT_DEFINE_CONST_FUN_OBJ_1(vfs_fat_getcwd_obj, vfs_fat_getcwd);
KT_DEFINE_CONST_FUN_OBJ_2(vfs_fat_stat_obj, vfs_fat_stat);
KT_DEFINE_CONST_FUN_OBJ_2(vfs_fat_statvfs_obj, vfs_fat_statvfs);
KT_DEFINE_CONST_FUN_OBJ_3(vfs_fat_utime_obj, vfs_fat_utime);

const kt_rom_map_elem_t vfs_fat_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_mkfs), KT_ROM_PTR(&vfs_fat_mkfs_obj)},
    {KT_ROM_QSTR(KT_QSTR_mount), KT_ROM_PTR(&vfs_fat_mount_obj)},
    {KT_ROM_QSTR(KT_QSTR_umount), KT_ROM_PTR(&vfs_fat_umount_obj)},
    {KT_ROM_QSTR(KT_QSTR_open), KT_ROM_PTR(&vfs_fat_open_obj)},
    {KT_ROM_QSTR(KT_QSTR_ilistdir), KT_ROM_PTR(&vfs_fat_ilistdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_mkdir), KT_ROM_PTR(&vfs_fat_mkdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&vfs_fat_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_rmdir), KT_ROM_PTR(&vfs_fat_rmdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_rename), KT_ROM_PTR(&vfs_fat_rename_obj)},
    {KT_ROM_QSTR(KT_QSTR_chdir), KT_ROM_PTR(&vfs_fat_chdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_getcwd), KT_ROM_PTR(&vfs_fat_getcwd_obj)},
    {KT_ROM_QSTR(KT_QSTR_stat), KT_ROM_PTR(&vfs_fat_stat_obj)},
    {KT_ROM_QSTR(KT_QSTR_statvfs), KT_ROM_PTR(&vfs_fat_statvfs_obj)},
    {KT_ROM_QSTR(KT_QSTR_utime), KT_ROM_PTR(&vfs_fat_utime_obj)},
};
KT_DEFINE_CONST_DICT(vfs_fat_locals, vfs_fat_locals_table);

kt_import_stat_t vfs_fat_import_stat(void *self, const char *path) {
    FILINFO fno;
    // An import probe raises nothing: a disk error looks the same as a missing file.
    if (f_stat(&((fs_user_mount_t *)self)->fatfs, path, &fno) != FR_OK) {
        return KT_IMPORT_STAT_NO_EXIST;
    }
    return (fno.fattrib & AM_DIR) ? KT_IMPORT_STAT_DIR : KT_IMPORT_STAT_FILE;
}

// The entry that kt_vfs_import_stat looks up, sparing FAT volumes the stat tuple and the exception
// handling of the general route.
constinit const kt_vfs_proto_t vfs_fat_proto = {KT_QSTR_protocol_vfs, vfs_fat_import_stat};

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_fat_vfs_type, KT_QSTR_VfsFat, KT_TYPE_FLAG_NONE, make_new, vfs_fat_make_new, attr,
                         vfs_fat_attr, protocol, &vfs_fat_proto, locals_dict, &vfs_fat_locals);

FRESULT kt_vfs_fat_mkfs(fs_user_mount_t *vfs) {
    uint8_t work[FF_SS];
    // FM_SFD puts the file system on the device without a partition table, and the zeros leave
    // layout and cluster size to the library.
    MKFS_PARM opt = {FM_FAT | FM_SFD, 0, 0, 0, 0};
    FRESULT res = f_mkfs(&vfs->fatfs, &opt, work, sizeof work);
    // FM_FAT covers FAT12 and FAT16. The library aborts when the volume's size does not suit them,
    // and FAT32 is then tried; other errors are returned at once.
    if (res == FR_MKFS_ABORTED) {
        opt.fmt = FM_FAT32 | FM_SFD;
        res = f_mkfs(&vfs->fatfs, &opt, work, sizeof work);
    }
    return res;
}

void kt_vfs_fat_sync(fs_user_mount_t *vfs) { kt_vfs_blockdev_ioctl(&vfs->blockdev, KT_BLOCKDEV_IOCTL_SYNC, 0); }

// The reverse of fat_time_of, giving seconds since 1970: 22639 and 28079 read back as 2024-03-15
// 13:45:30.
int64_t kt_vfs_fat_timestamp(WORD fdate, WORD ftime) {
    unsigned month = (fdate >> 5) & 0x0f;
    unsigned day = fdate & 0x1f;
    // Entries written by other systems may hold impossible dates; clamp rather than wrap.
    month = month < 1 ? 1 : month > 12 ? 12 : month;
    // Five bits cannot exceed 31, so only zero needs care here; an all-zero date reads as
    // 1980-01-01.
    day = day < 1 ? 1 : day;
    int64_t days = timeutils_days_from_civil((fdate >> 9) + fat_first_year, month, day);
    return days * 86400 + (int64_t)(ftime >> 11) * 3600 + ((ftime >> 5) & 0x3f) * 60 + (ftime & 0x1f) * 2;
}
