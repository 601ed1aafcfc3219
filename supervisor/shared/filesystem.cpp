// The drive's set-up, its writability rules and the delayed flush.

#include "supervisor/shared/filesystem.h"

#include <atomic>
#include <cstring>

#include "py/gc.h"
#include "py/state.h"
#include "supervisor/flash.h"

namespace {

// Counted in supervisor ticks of about 1 ms, so cached writes wait about a second.
constexpr uint32_t flush_delay_ticks = 1000;

// The drive and its root record live outside the interpreter heap: they outlive every run.
constinit fs_user_mount_t internal_vfs = {};
// The length doubles as the presence flag: 0 until a mount succeeds, then 1 for the path "/".
constinit kt_vfs_mount_t root_mount = {};

// Both words are shared between filesystem_tick, which runs in interrupt context, and the main
// thread, hence the atomics.
std::atomic<uint32_t> flush_countdown{flush_delay_ticks};
std::atomic<bool> flush_requested{false};

void set_flag(fs_user_mount_t *vfs, uint16_t flag, bool on) {
    if (on) {
        vfs->blockdev.flags |= flag;
    } else {
        vfs->blockdev.flags &= (uint16_t)~flag;
    }
}

// Creates (or truncates) a file with the given content; failures are not fatal for the drive.
void make_file(FATFS *fs, const char *path, const char *content) {
    FIL fp;
    if (f_open(fs, &fp, path, FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) {
        return;
    }
    UINT written;
    f_write(&fp, content, (UINT)strlen(content), &written);
    f_close(&fp);
}

// Formats the flash, then mounts the result and fills it. Failing to format, mount, label or
// create /.fseventsd or /lib makes the whole drive count as failed; the other files and /sd are
// best effort.
bool make_default_files(FATFS *fs) {
    uint8_t work[FF_SS];
    MKFS_PARM opt = {FM_ANY, 0, 0, 0, 0};
    // Must come before f_mkfs: while the drive is read-only, drive_write refuses blocks with EROFS
    // and the format would fail.
    supervisor_flash_prepare_format();
    if (f_mkfs(fs, &opt, work, sizeof work) != FR_OK) {
        return false;
    }
    supervisor_flash_flush();
    if (f_mount(fs) != FR_OK || f_setlabel(fs, "LODESTONE") != FR_OK || f_mkdir(fs, "/.fseventsd") != FR_OK) {
        return false;
    }
    // These keep desktop systems from indexing the drive or keeping trash on it.
    make_file(fs, "/.fseventsd/no_log", "");
    make_file(fs, "/.metadata_never_index", "");
    make_file(fs, "/.Trashes", "");
    make_file(fs, "/.Trash-1000", "");
    f_mkdir(fs, "/sd");
    make_file(fs, "/sd/placeholder.txt", "SD cards mounted at /sd will hide this file from Python.\n");
    make_file(fs, "/settings.toml", "");
    make_file(fs, "/code.py", "print(\"Hello World!\")\n");
    if (f_mkdir(fs, "/lib") != FR_OK) {
        return false;
    }
    supervisor_flash_flush();
    return true;
}

} // namespace

// Mounts first and formats only if that fails or force_create is set. With a blank flash,
// create_allowed is enough; after any other mount error, such as a failed read, only force_create
// formats, so existing data is not wiped over a passing fault.
bool filesystem_init(bool create_allowed, bool force_create) {
    fs_user_mount_t *vfs = &internal_vfs;
    vfs->blockdev.flags = 0;
    supervisor_flash_init_vfs(vfs);
    root_mount.len = 0; // absent until the drive is mounted
    FRESULT res = f_mount(&vfs->fatfs);
    if (res == FR_NO_FILESYSTEM && !create_allowed && !force_create) {
        return false;
    }
    if (res != FR_OK && res != FR_NO_FILESYSTEM && !force_create) {
        return false;
    }
    // A read-only drive is never formatted over unasked: its files reach into the journal pages.
    if (res != FR_OK && !force_create && (supervisor_flash_is_read_only() || !port_drive_before_format())) {
        return false;
    }
    if ((res != FR_OK || force_create) && !make_default_files(&vfs->fatfs)) {
        // A format that failed halfway may have left the volume looking mounted; clearing the type
        // keeps filesystem_present false.
        vfs->fatfs.fs_type = 0;
        return false;
    }
    root_mount.str = "/";
    root_mount.len = 1;
    root_mount.obj = KT_OBJ_FROM_PTR(vfs);
    root_mount.next = nullptr;
    KT_STATE_VM(vfs_mount_table) = &root_mount;
    KT_STATE_VM(vfs_cur) = &root_mount;
    return true;
}

void filesystem_flush(void) {
    // Restarts the delay, since nothing older than this flush is left waiting for the timer.
    flush_countdown = flush_delay_ticks;
    supervisor_flash_flush();
    supervisor_flash_release_cache();
}

bool filesystem_present(void) { return root_mount.len == 1 && internal_vfs.fatfs.fs_type != 0; }

fs_user_mount_t *filesystem_lodestone(void) { return filesystem_present() ? &internal_vfs : nullptr; }

void filesystem_set_writable_by_usb(fs_user_mount_t *vfs, bool usb_writable) {
    set_flag(vfs, KT_BLOCKDEV_FLAG_USB_WRITABLE, usb_writable);
}

void filesystem_set_concurrent_write_protection(fs_user_mount_t *vfs, bool concurrent_write_protection) {
    set_flag(vfs, KT_BLOCKDEV_FLAG_CONCURRENT_WRITE_PROTECTED, concurrent_write_protection);
}

void filesystem_set_ignore_write_protection(fs_user_mount_t *vfs, bool ignore) {
    set_flag(vfs, KT_BLOCKDEV_FLAG_IGNORE_WRITE_PROTECTION, ignore);
}

void filesystem_set_internal_writable_by_usb(bool usb_writable) {
    filesystem_set_writable_by_usb(&internal_vfs, usb_writable);
}

void filesystem_set_internal_concurrent_write_protection(bool concurrent_write_protection) {
    filesystem_set_concurrent_write_protection(&internal_vfs, concurrent_write_protection);
}

bool filesystem_is_writable_by_python(fs_user_mount_t *vfs) { return kt_vfs_fat_writable_by_python(vfs); }

bool filesystem_is_writable_by_usb(fs_user_mount_t *vfs) { return kt_vfs_fat_writable_by_usb(vfs); }

// For the root, and for a volume mounted at "/", the whole path is handed back, leading slash
// included. The root case yields null when the drive is not mounted.
fs_user_mount_t *filesystem_for_path(const char *path, const char **path_under_mount) {
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(path, path_under_mount);
    if (vfs == KT_VFS_NONE) {
        return nullptr;
    }
    if (vfs == KT_VFS_ROOT) {
        *path_under_mount = path;
        return filesystem_lodestone();
    }
    if (vfs->len == 1) {
        *path_under_mount = path;
    }
    return (fs_user_mount_t *)KT_OBJ_TO_PTR(vfs->obj);
}

void filesystem_relink_root(void) {
    KT_STATE_VM(cwd_path) = nullptr;
    KT_STATE_VM(vfs_cur) = nullptr;
    // Records of an earlier instance lived on its heap, which is gone.
    KT_STATE_VM(vfs_mount_table) = nullptr;
    if (filesystem_present()) {
        // The old link may point to a record on the previous heap, so the root becomes the only
        // entry.
        root_mount.next = nullptr;
        KT_STATE_VM(vfs_mount_table) = &root_mount;
        KT_STATE_VM(vfs_cur) = &root_mount;
    }
}

// Only counts and raises a flag, leaving the flash work to filesystem_background. From 1000, 999
// calls bring the count down to 1 and the next one requests the flush and reloads it. A count of 0
// stays idle.
void filesystem_tick(void) {
    uint32_t count = flush_countdown.load(std::memory_order_relaxed);
    if (count == 0) {
        return;
    }
    if (count == 1) {
        flush_requested.store(true, std::memory_order_relaxed);
        flush_countdown.store(flush_delay_ticks, std::memory_order_relaxed);
    } else {
        flush_countdown.store(count - 1, std::memory_order_relaxed);
    }
}

// Unlike filesystem_flush, this keeps the RAM cache allocated. If the write-back fails, the
// request is still cleared, but the supervisor tick keeps running for the dirty data, so the next
// expiry, 1000 ticks on, tries again.
void filesystem_background(void) {
    if (flush_requested.load(std::memory_order_relaxed)) {
        flush_countdown.store(flush_delay_ticks, std::memory_order_relaxed);
        supervisor_flash_flush();
        flush_requested.store(false, std::memory_order_relaxed);
    }
}
