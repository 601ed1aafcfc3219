// The mount table, path lookup and the calls routed to the volumes.

#include "extmod/vfs.h"

#include <cstring>

#include "extmod/vfs_errno.h"
#include "extmod/vfs_file.h"
#include "py/argcheck.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/state.h"
#include "py/stream_methods.h"

namespace {

// Keeps the mounts as a linked list with the newest first and turns a path into a volume plus the
// path inside it. kt_vfs_lookup_path does the search and kt_vfs_proxy_call invokes the volume's
// method; open and the import check build on both. A lookup may answer with the markers
// KT_VFS_ROOT (null) or KT_VFS_NONE (1), which must be ruled out before the record is read.
// Unmounting also resets the current volume when it is the one that goes.
kt_vfs_mount_t *mount_table() { return (kt_vfs_mount_t *)KT_STATE_VM(vfs_mount_table); }

bool is_text_or_bytes(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return t == &kt_type_str || t == &kt_type_bytes;
}

} // namespace

const char *kt_vfs_path_text(kt_obj_t path) {
    if (!is_text_or_bytes(path)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("can't convert '%q' object to %q implicitly"),
                                (qstr)kt_obj_get_type_qstr(path), (qstr)KT_QSTR_str);
    }
    size_t len;
    const char *text = kt_obj_str_get_data(path, &len);
    // The text is used as a C string from here on, so a NUL inside would silently cut it: "a\0b"
    // would name the file "a".
    if (strlen(text) != len) {
        kt_raise_ValueError(KT_ERROR_TEXT("embedded null character"));
    }
    return text;
}

kt_obj_t kt_vfs_path_like(kt_obj_t like, const char *text) {
    size_t len = strlen(text);
    if (kt_obj_is_exact_type(like, &kt_type_bytes)) {
        return kt_obj_new_bytes((const uint8_t *)text, len);
    }
    return kt_obj_new_str(text, len);
}

kt_vfs_mount_t *kt_vfs_lookup_path(const char *path, const char **path_out) {
    bool is_abs = path[0] == '/';
    if (is_abs) {
        // The leading slash is skipped for the comparisons; path - is_abs puts it back where the
        // caller needs the full path.
        path++;
    } else if (KT_STATE_VM(vfs_cur) != nullptr) {
        *path_out = path;
        // A relative path goes to the current volume as it stands, without a search of the table.
        // Without a current volume it is looked up below as if it began at the root.
        return (kt_vfs_mount_t *)KT_STATE_VM(vfs_cur);
    }
    if (*path == 0) {
        *path_out = "/";
        return KT_VFS_ROOT;
    }
    for (kt_vfs_mount_t *vfs = mount_table(); vfs != nullptr; vfs = vfs->next) {
        size_t len = vfs->len - 1; // the mount text without its leading "/"
        // A volume at "/" takes every path that gets this far, so records behind it in the list
        // are not reached.
        if (len == 0) {
            *path_out = path - is_abs;
            return vfs;
        }
        // The match must end at a component boundary. With a mount at "/sd", "/sd/a.txt" leaves
        // "/a.txt" and "/sd" leaves "/", but "/sdx" does not match. path[len] is read only after
        // len characters have matched, so it lies within the string.
        if (strncmp(path, vfs->str + 1, len) == 0 && (path[len] == '/' || path[len] == 0)) {
            *path_out = path[len] == 0 ? "/" : path + len;
            return vfs;
        }
    }
    *path_out = path - is_abs;
    return KT_VFS_NONE;
}

kt_obj_t kt_vfs_proxy_call(kt_vfs_mount_t *vfs, qstr method, size_t n_args, const kt_obj_t *args) {
    if (vfs == KT_VFS_NONE) {
        kt_raise_OSError(KT_VFS_ENODEV);
    }
    if (vfs == KT_VFS_ROOT) {
        kt_raise_OSError(KT_VFS_EPERM);
    }
    // Two slots for the bound method and two for arguments; arguments past the second are not
    // passed on.
    kt_obj_t call[2 + 2];
    kt_load_method(vfs->obj, method, call);
    for (size_t i = 0; i < n_args && i < 2; i++) {
        call[2 + i] = args[i];
    }
    return kt_call_method_n_kw(n_args < 2 ? n_args : 2, 0, call);
}

void kt_vfs_mount_push(kt_vfs_mount_t *record) {
    record->next = mount_table();
    KT_STATE_VM(vfs_mount_table) = record;
}

kt_vfs_mount_t *kt_vfs_find_mount(const char *path, size_t len) {
    for (kt_vfs_mount_t *vfs = mount_table(); vfs != nullptr; vfs = vfs->next) {
        // Comparing the lengths first keeps memcmp inside both texts and rules out prefix matches.
        if (vfs->len == len && memcmp(vfs->str, path, len) == 0) {
            return vfs;
        }
    }
    return nullptr;
}

void kt_vfs_umount(kt_obj_t mount_spec) {
    bool by_path = is_text_or_bytes(mount_spec);
    size_t len = 0;
    const char *path = by_path ? kt_obj_str_get_data(mount_spec, &len) : nullptr;
    // link points at the pointer that leads to the record, so the head and a middle record are
    // unlinked by the same assignment.
    kt_vfs_mount_t **link = (kt_vfs_mount_t **)&KT_STATE_VM(vfs_mount_table);
    for (; *link != nullptr; link = &(*link)->next) {
        kt_vfs_mount_t *vfs = *link;
        if (by_path ? vfs->len == len && memcmp(vfs->str, path, len) == 0 : vfs->obj == mount_spec) {
            *link = vfs->next;
            // Otherwise relative paths would still be routed to the unmounted volume.
            if (KT_STATE_VM(vfs_cur) == vfs) {
                KT_STATE_VM(vfs_cur) = nullptr;
            }
            // The record is already out of the list here, so it stays unmounted even if the
            // volume's umount raises.
            kt_obj_t call[2];
            kt_load_method(vfs->obj, KT_QSTR_umount, call);
            kt_call_method_n_kw(0, 0, call);
            return;
        }
    }
    kt_raise_OSError(KT_VFS_EINVAL);
}

void kt_vfs_umount_heap_mounts(void) {
    kt_vfs_mount_t **link = (kt_vfs_mount_t **)&KT_STATE_VM(vfs_mount_table);
    while (*link != nullptr) {
        kt_vfs_mount_t *vfs = *link;
        // After a removal link stays put, because *link already holds the next record. The
        // volumes' own umount methods are not called.
        if (gc_ptr_on_heap(vfs)) {
            *link = vfs->next;
            if (KT_STATE_VM(vfs_cur) == vfs) {
                KT_STATE_VM(vfs_cur) = nullptr;
            }
        } else {
            link = &vfs->next;
        }
    }
}

namespace {

// A file of the board's volumes takes the name as the program gave it and the newline mode,
// which only text files have.
void settle_file(kt_obj_t opened, kt_obj_t name, uint8_t newline, bool newline_given) {
    // The cast relies on the kt_vfs_is_file check that kt_vfs_open makes first.
    kt_vfs_file_t *f = (kt_vfs_file_t *)KT_OBJ_TO_PTR(opened);
    f->name = name;
    if (!kt_get_stream(opened)->is_text && newline_given) {
        // The volume has already opened the file, so it is closed before the error leaves.
        kt_stream_close(opened);
        kt_raise_ValueError(KT_ERROR_TEXT("binary mode doesn't take a newline argument"));
    }
    f->newline = newline;
}

} // namespace

// open(file, mode="r", buffering=-1, encoding=None, errors=None, newline=None): the volume makes
// the file.
kt_obj_t kt_vfs_open(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    enum { ARG_file, ARG_mode, ARG_buffering, ARG_encoding, ARG_errors, ARG_newline };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_file, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_mode, KT_ARG_OBJ, {.u_obj = KT_ROM_QSTR(KT_QSTR_r)}},
        {KT_QSTR_buffering, KT_ARG_INT, {.u_int = -1}},
        {KT_QSTR_encoding, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_errors, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_newline, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t file = vals[ARG_file].u_obj;
    uint8_t newline = kt_vfs_newline_of(vals[ARG_newline].u_obj);
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(kt_vfs_path_text(file), &rest);
    // The volume sees the path without its mount prefix, in the string type the program used.
    kt_obj_t call_args[2] = {kt_vfs_path_like(file, rest), vals[ARG_mode].u_obj};
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t opened = kt_vfs_proxy_call(vfs, KT_QSTR_open, 2, call_args);
        // Popped before settle_file, so an error raised there goes straight to the caller and is
        // not rewritten below.
        nlr_pop();
        if (kt_vfs_is_file(opened)) {
            settle_file(opened, file, newline, vals[ARG_newline].u_obj != kt_const_none);
        }
        return opened;
    }
    // A file system reports the error number; the report names the file as the program did.
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    // Other exceptions, and OSErrors whose arguments fit neither form below, are raised again
    // unchanged.
    if (kt_obj_is_native_exception_instance(exc) && kt_obj_exception_match(exc, &kt_type_OSError)) {
        kt_obj_t number = kt_obj_exception_get_value(exc);
        const kt_obj_tuple_t *args = kt_obj_exception_get_native(exc)->args;
        if (kt_obj_is_small_int(number) && args->len <= 2) {
            kt_raise_OSError_with_filename(kt_obj_small_int_value(number), file);
        }
        if (kt_obj_is_small_int(number) && args->len == 3) {
            // The volume's own text for the error; the name is the one the program gave.
            kt_obj_t named[3] = {number, args->items[1], file};
            nlr_raise(kt_obj_new_exception_args(kt_obj_get_type(exc), 3, named));
        }
    }
    nlr_jump(nlr.ret_val);
}

KT_DEFINE_CONST_FUN_OBJ_KW(kt_vfs_open_obj, 1, kt_vfs_open);

kt_import_stat_t kt_vfs_import_stat(const char *path) {
    const char *rest;
    kt_vfs_mount_t *vfs = kt_vfs_lookup_path(path, &rest);
    if (vfs == KT_VFS_NONE || vfs == KT_VFS_ROOT) {
        return KT_IMPORT_STAT_NO_EXIST;
    }
    const kt_vfs_proto_t *proto = (const kt_vfs_proto_t *)kt_proto_get(KT_QSTR_protocol_vfs, vfs->obj);
    // Volume types with this protocol answer directly; others are asked through their Python-level
    // stat method.
    if (proto != nullptr) {
        return proto->import_stat(KT_OBJ_TO_PTR(vfs->obj), rest);
    }
    kt_obj_t mode = KT_OBJ_NULL;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t arg = kt_obj_new_str(rest, strlen(rest));
        kt_obj_t st = kt_vfs_proxy_call(vfs, KT_QSTR_stat, 1, &arg);
        kt_obj_t *items;
        // The first of the ten stat items is the mode. An exception of whatever type inside this
        // block counts as a path that does not exist.
        kt_obj_get_array_fixed_n(st, 10, &items);
        mode = items[0];
        nlr_pop();
    } else {
        return KT_IMPORT_STAT_NO_EXIST;
    }
    return (kt_obj_get_int(mode) & KT_S_IFDIR) ? KT_IMPORT_STAT_DIR : KT_IMPORT_STAT_FILE;
}
