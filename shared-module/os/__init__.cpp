// The os module's file functions: absolute paths, the current directory and the calls routed
// to the volume that owns each path.

#include "shared-bindings/os/__init__.h"

#include <cstring>

#include "extmod/vfs.h"
#include "extmod/vfs_errno.h"
#include "extmod/vfs_fat.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/state.h"
#include "supervisor/shared/background_callback.h"

namespace {

// Carries out the os functions by finding the volume that owns a path and calling that volume's
// method with the rest of the path. common_hal_os_path_abspath() resolves relative paths against
// cwd_path in the VM state, which common_hal_os_chdir() updates together with vfs_cur. The lookup
// may answer KT_VFS_ROOT instead of a volume, and functions such as stat, statvfs and mkdir then
// answer or refuse by themselves. Paths built on the way are heap strings that nobody frees by
// hand.
kt_obj_t str_of(const char *text) { return kt_obj_new_str(text, strlen(text)); }

const char *current_directory() {
    // A null cwd_path stands for the root and is filled in on first use, so callers get a usable
    // string.
    if (KT_STATE_VM(cwd_path) == nullptr) {
        KT_STATE_VM(cwd_path) = "/";
    }
    return KT_STATE_VM(cwd_path);
}

// A ".." component: a "/" and two dots followed by "/" or the end.
bool has_parent_component(const char *path) {
    // A name that merely begins with two dots, as in "/..a" or "/...", does not count, so the
    // search goes on behind it.
    for (const char *p = strstr(path, "/.."); p != nullptr; p = strstr(p + 1, "/..")) {
        if (p[3] == '/' || p[3] == 0) {
            return true;
        }
    }
    return false;
}

// Resolves "." and ".." in an absolute path in place; ".." never climbs above the root.
void normalise(char *path) {
    size_t len = strlen(path);
    bool trailing = len > 1 && path[len - 1] == '/';
    size_t out = 0; // path[0..out) is the result so far, without a trailing "/"
    const char *p = path;
    // Rebuilds the path over itself. The path must start with "/", and since at least one slash
    // precedes each component, out stays behind the text still to be read. "/a/b/../c/" grows to
    // "/a/b", falls back to "/a", becomes "/a/c" and ends as "/a/c/".
    while (*p != 0) {
        while (*p == '/') {
            p++;
        }
        const char *start = p;
        while (*p != 0 && *p != '/') {
            p++;
        }
        size_t n = (size_t)(p - start);
        // A length of 0 occurs after a trailing slash; the loop condition then ends the scan.
        if (n == 0 || (n == 1 && start[0] == '.')) {
            continue;
        }
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            // Drops the last kept component and then its slash. At the root out is 0 and both
            // steps do nothing, so "/../x" gives "/x".
            while (out > 0 && path[out - 1] != '/') {
                out--;
            }
            if (out > 0) {
                out--;
            }
            continue;
        }
        path[out++] = '/';
        // Source and destination can overlap when little has been dropped, which memcpy() would
        // not allow.
        memmove(path + out, start, n);
        out += n;
    }
    if (out == 0 || trailing) {
        path[out++] = '/';
    }
    path[out] = 0;
}

// The path with its trailing slashes removed (a single "/" stays), on the heap when changed.
const char *without_trailing_slashes(const char *path) {
    size_t len = strlen(path);
    size_t keep = len;
    while (keep > 1 && path[keep - 1] == '/') {
        keep--;
    }
    // The result may therefore be the caller's own pointer; no copy is promised.
    if (keep == len) {
        return path;
    }
    char *copy = (char *)m_malloc_without_collect(keep + 1);
    memcpy(copy, path, keep);
    copy[keep] = 0;
    return copy;
}

kt_vfs_mount_t *volume_at_root() { return kt_vfs_find_mount("/", 1); }

// Looks up the absolute form of path; the root itself goes to the volume mounted at "/".
kt_vfs_mount_t *lookup_for_directory(const char *path, const char **rest) {
    const char *abs = without_trailing_slashes(common_hal_os_path_abspath(path));
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(abs, rest);
    if (vfs == KT_VFS_ROOT) {
        kt_vfs_mount_t *root = volume_at_root();
        // With nothing mounted at "/", KT_VFS_ROOT itself goes back to the caller.
        if (root != nullptr) {
            *rest = "/";
            return root;
        }
    }
    return vfs;
}

kt_obj_t call1(kt_vfs_mount_t *vfs, qstr method, const char *rest) {
    kt_obj_t arg = str_of(rest);
    return kt_vfs_proxy_call(vfs, method, 1, &arg);
}

kt_obj_t call_on_path(const char *path, qstr method) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(common_hal_os_path_abspath(path), &rest);
    return call1(vfs, method, rest);
}

} // namespace

// Returns a new heap string even when the path was absolute already, so callers may keep it, as
// common_hal_os_chdir() and common_hal_storage_mount() do. A "." component is removed only when
// the path also contains "..", because normalise() runs just for those paths.
const char *common_hal_os_path_abspath(const char *path) {
    const char *base = path[0] == '/' ? "" : current_directory();
    size_t base_len = strlen(base);
    // The current directory may end in a slash, as the root does, and then needs no second one:
    // "/" and "a" give "/a", "/lib" and "a" give "/lib/a".
    bool separator = base_len > 0 && base[base_len - 1] != '/';
    size_t len = base_len + (separator ? 1 : 0) + strlen(path);
    char *result = (char *)m_malloc_without_collect(len + 1);
    memcpy(result, base, base_len);
    if (separator) {
        result[base_len] = '/';
    }
    strcpy(result + base_len + (separator ? 1 : 0), path);
    if (has_parent_component(result)) {
        normalise(result);
    }
    return result;
}

void common_hal_os_chdir(const char *path) {
    const char *abs = common_hal_os_path_abspath(path);
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(without_trailing_slashes(abs), &rest);
    // The new directory is taken only once its volume has accepted it, so a failed chdir
    // leaves getcwd() and relative paths where they were.
    if (vfs == KT_VFS_ROOT) {
        kt_vfs_mount_t *root = volume_at_root();
        // The root is accepted as current directory even when no volume is mounted there to be
        // told.
        if (root != nullptr) {
            call1(root, KT_QSTR_chdir, "/");
        }
    } else {
        call1(vfs, KT_QSTR_chdir, rest);
    }
    // abs may still carry the trailing slash that was removed for the lookup. cwd_path and vfs_cur
    // describe the same directory and have to change together.
    KT_STATE_VM(cwd_path) = abs;
    KT_STATE_VM(vfs_cur) = vfs;
}

kt_obj_t common_hal_os_getcwd(void) { return str_of(current_directory()); }

kt_obj_t common_hal_os_listdir(const char *path) {
    const char *rest;
    kt_vfs_mount_t *vfs = lookup_for_directory(path, &rest);
    // ilistdir yields one tuple per entry with the name first; the other items are dropped below.
    kt_obj_t iter = kt_getiter(call1(vfs, KT_QSTR_ilistdir, rest), nullptr);
    kt_obj_t names = kt_obj_new_list(0, nullptr);
    for (kt_obj_t entry; (entry = kt_iternext(iter)) != KT_OBJ_NULL;) {
        kt_obj_t *items;
        size_t n;
        kt_obj_get_array(entry, &n, &items);
        kt_obj_list_append(names, items[0]);
        // Reading a long directory takes time, so pending background work gets a turn after each
        // entry.
        background_callback_run_all();
    }
    return names;
}

void common_hal_os_mkdir(const char *path) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(common_hal_os_path_abspath(path), &rest);
    // The root and the top of a mounted volume exist already, so the volume is not asked. rest is
    // read only once a volume is known to have been found.
    if (vfs == KT_VFS_ROOT || (vfs != KT_VFS_NONE && strcmp(rest, "/") == 0)) {
        kt_raise_OSError(KT_VFS_EEXIST);
    }
    call1(vfs, KT_QSTR_mkdir, rest);
}

void common_hal_os_remove(const char *path) { call_on_path(path, KT_QSTR_remove); }

void common_hal_os_rename(const char *old_path, const char *new_path) {
    const char *old_rest, *new_rest;
    kt_vfs_mount_t *old_vfs = kt_vfs_lookup_path(old_path, &old_rest);
    kt_vfs_mount_t *new_vfs = kt_vfs_lookup_path(new_path, &new_rest);
    // A rename happens inside one volume; between two it would have to copy data, so it is
    // refused.
    if (old_vfs != new_vfs) {
        kt_raise_OSError(KT_VFS_EPERM);
    }
    kt_obj_t args[2] = {str_of(old_rest), str_of(new_rest)};
    kt_vfs_proxy_call(old_vfs, KT_QSTR_rename, 2, args);
}

void common_hal_os_rmdir(const char *path) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(without_trailing_slashes(common_hal_os_path_abspath(path)), &rest);
    call1(vfs, KT_QSTR_rmdir, rest);
}

kt_obj_t common_hal_os_stat(const char *path) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(common_hal_os_path_abspath(path), &rest);
    // No volume describes this root, so the answer is made up: a directory mode and nine zeros.
    // is_directory() in the storage module unpacks exactly ten items.
    if (vfs == KT_VFS_ROOT) {
        kt_obj_t items[10];
        items[0] = kt_obj_new_small_int(KT_S_IFDIR);
        for (size_t i = 1; i < 10; i++) {
            items[i] = kt_obj_new_small_int(0);
        }
        return kt_obj_new_tuple(10, items);
    }
    return call1(vfs, KT_QSTR_stat, rest);
}

kt_obj_t common_hal_os_statvfs(const char *path) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(common_hal_os_path_abspath(path), &rest);
    if (vfs == KT_VFS_ROOT) {
        // Unlike stat, the root is answered here by the volume mounted at "/" if there is one; the
        // made-up tuple is for a board without it.
        vfs = volume_at_root();
        if (vfs == nullptr) {
            kt_obj_t items[10];
            for (size_t i = 0; i < 9; i++) {
                items[i] = kt_obj_new_small_int(0);
            }
            items[9] = kt_obj_new_small_int(96);
            return kt_obj_new_tuple(10, items);
        }
        rest = "/";
    }
    return call1(vfs, KT_QSTR_statvfs, rest);
}

void common_hal_os_utime(const char *path, kt_obj_t times) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(common_hal_os_path_abspath(path), &rest);
    kt_obj_t args[2] = {str_of(rest), times};
    kt_vfs_proxy_call(vfs, KT_QSTR_utime, 2, args);
}

void common_hal_os_sync(void) {
    for (kt_vfs_mount_t *vfs = (kt_vfs_mount_t *)KT_STATE_VM(vfs_mount_table); vfs != nullptr; vfs = vfs->next) {
        // The cast needs an object laid out as fs_user_mount_t, so volumes of other types are
        // passed over.
        if (kt_obj_is_exact_type(vfs->obj, &kt_fat_vfs_type)) {
            kt_vfs_fat_sync((fs_user_mount_t *)KT_OBJ_TO_PTR(vfs->obj));
        }
    }
}
