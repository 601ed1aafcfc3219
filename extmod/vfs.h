// The virtual file system: the mounted volumes joined into one tree of absolute paths, the
// current directory, and the routing of every file operation to the volume object that owns
// the path (any object with the volume methods: mount, umount, open, ilistdir, mkdir, rmdir,
// remove, rename, chdir, getcwd, stat, statvfs, utime).
//
// The table and the current directory live in the interpreter state (vfs_mount_table,
// vfs_cur, cwd_path), so every interpreter instance starts with its own.
#pragma once

#include "py/map.h"
#include "py/obj.h"
#include "py/objfun.h"

// Mode bits of a stat tuple.
#define KT_S_IFDIR (0x4000)
#define KT_S_IFREG (0x8000)

// Answers of kt_vfs_import_stat.
typedef enum {
    KT_IMPORT_STAT_NO_EXIST = 0,
    KT_IMPORT_STAT_DIR = 1,
    KT_IMPORT_STAT_FILE = 2,
} kt_import_stat_t;

struct kt_vfs_mount_t {
    const char *str; // absolute mount path, "/" or "/sd"
    size_t len;      // 1: mounted at the root
    kt_obj_t obj;    // the volume
    kt_vfs_mount_t *next;
};

// Lookup results besides a record.
#define KT_VFS_ROOT ((kt_vfs_mount_t *)0) // the path is "/" with no volume at this level
#define KT_VFS_NONE ((kt_vfs_mount_t *)1) // no mount covers the path

// A volume type's fast entries, in its protocol slot.
struct kt_vfs_proto_t {
    uint16_t name; // KT_QSTR_protocol_vfs
    kt_import_stat_t (*import_stat)(void *self, const char *path);
};

// The NUL-terminated bytes of a str or bytes path (TypeError for anything else, ValueError for
// a path with a NUL inside).
const char *kt_vfs_path_text(kt_obj_t path);
// A path of the same string type as `like` (str or bytes).
kt_obj_t kt_vfs_path_like(kt_obj_t like, const char *text);

// The record that covers path, with *path_out set to the path inside that volume.
kt_vfs_mount_t *kt_vfs_lookup_path(const char *path, const char **path_out);
// Calls the volume method on the mount of path with the rest of the path as first argument
// (ENODEV without a mount, EPERM for the root itself).
kt_obj_t kt_vfs_proxy_call(kt_vfs_mount_t *vfs, qstr method, size_t n_args, const kt_obj_t *args);
// Unlinks the record whose path or object is mount_spec and calls its umount (EINVAL: none).
void kt_vfs_umount(kt_obj_t mount_spec);
// Pushes a record at the head of the table.
void kt_vfs_mount_push(kt_vfs_mount_t *record);
// The record mounted at exactly that absolute path, or null.
kt_vfs_mount_t *kt_vfs_find_mount(const char *path, size_t len);
// Unlinks every record that lives on the interpreter heap (the end of a run).
void kt_vfs_umount_heap_mounts(void);

// The built-in open: file, mode="r", buffering=-1, encoding=None.
kt_obj_t kt_vfs_open(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args);
kt_import_stat_t kt_vfs_import_stat(const char *path);

extern const kt_obj_fun_builtin_var_t kt_vfs_open_obj;
