// File objects of FAT volumes: binary (FileIO) and text (TextIOWrapper) streams over a FAT file.

#include <cstring>

#include "extmod/vfs_errno.h"
#include "extmod/vfs_fat.h"
#include "extmod/vfs_file.h"
#include "py/argcheck.h"
#include "py/gc.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stream_methods.h"
#include "supervisor/shared/background_callback.h"

namespace {

struct vfs_fat_file_t {
    kt_vfs_file_t file;
    kt_obj_t vfs; // keeps the volume the FIL points into alive
    bool open;
    int close_error; // a close that failed inside a collection, reported at the next safe point
    background_callback_t closing; // a close, or its report, put off to a safe point
    FIL fp;
};

vfs_fat_file_t *file_of(kt_obj_t self) { return (vfs_fat_file_t *)KT_OBJ_TO_PTR(self); }

// The open files, looked through after a lock conflict. Not a root: a file listed here is
// collected as any other, and its close takes it out.
constexpr size_t listed_max = 32;
vfs_fat_file_t *listed[listed_max];

void list_file(vfs_fat_file_t *file) {
    for (vfs_fat_file_t *&slot : listed) {
        if (slot == nullptr) {
            slot = file;
            return;
        }
    }
}

void unlist_file(vfs_fat_file_t *file) {
    for (vfs_fat_file_t *&slot : listed) {
        if (slot == file) {
            slot = nullptr;
        }
    }
}

FRESULT close_now(vfs_fat_file_t *self) {
    if (!self->open) {
        return FR_OK;
    }
    self->open = false;
    self->file.closed = true;
    unlist_file(self);
    return f_close(&self->fp);
}

void close_put_off(void *data) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        FRESULT res = close_now((vfs_fat_file_t *)data);
        if (res != FR_OK) {
            kt_vfs_fat_raise(res);
        }
        nlr_pop();
    } else {
        kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
    }
}

// A collection's finaliser closing a file of a block device written in Python: the close
// writes through the device's methods, which need the heap. The file is kept through this
// collection and closed at the next safe point.
bool put_off_close(vfs_fat_file_t *self) {
    const fs_user_mount_t *vfs = (const fs_user_mount_t *)KT_OBJ_TO_PTR(self->vfs);
    if (!gc_is_locked() || (vfs->blockdev.flags & KT_BLOCKDEV_FLAG_NATIVE)) {
        return false;
    }
    gc_collect_ptr(self);
    background_callback_add(&self->closing, close_put_off, self);
    return true;
}

void report_failed_close(void *data) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_raise_OSError(((vfs_fat_file_t *)data)->close_error);
    } else {
        kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
    }
}

// Inside a collection the heap cannot hold an exception's arguments, so a failed close there
// would be reported without its number and text: the report waits for the next safe point.
bool put_off_close_report(vfs_fat_file_t *self, int errcode) {
    if (!gc_is_locked()) {
        return false;
    }
    self->close_error = errcode;
    gc_collect_ptr(self);
    background_callback_add(&self->closing, report_failed_close, self);
    return true;
}

// A short count is no error: at the end of the file n is smaller than size, or 0. The
// kt_vfs_reader code relies on this when it takes a short chunk for the last one.
kt_uint_t file_read(kt_obj_t self_in, void *buf, kt_uint_t size, int *errcode) {
    vfs_fat_file_t *self = file_of(self_in);
    UINT n = 0;
    FRESULT res = self->open ? f_read(&self->fp, buf, size, &n) : FR_INVALID_OBJECT;
    if (res != FR_OK) {
        *errcode = kt_vfs_fat_errno(res);
        return KT_STREAM_FAILED;
    }
    return n;
}

kt_uint_t file_write(kt_obj_t self_in, const void *buf, kt_uint_t size, int *errcode) {
    vfs_fat_file_t *self = file_of(self_in);
    UINT n = 0;
    FRESULT res = self->open ? f_write(&self->fp, buf, size, &n) : FR_INVALID_OBJECT;
    if (res != FR_OK) {
        *errcode = kt_vfs_fat_errno(res);
        return KT_STREAM_FAILED;
    }
    if (n != size) {
        // What fitted is in the file; the rest found no room.
        *errcode = KT_VFS_ENOSPC;
        return KT_STREAM_FAILED;
    }
    return n;
}

// The target is worked out in 64 bits, so a negative result is seen as such before it is narrowed
// to the 32-bit FSIZE_t. With the position at 10, whence 1 and offset -20 give -10, which is
// refused, and the position stays at 10. An unknown whence is counted from the end here but
// refused before it is used.
kt_uint_t file_seek(vfs_fat_file_t *self, kt_stream_seek_t *seek, int *errcode) {
    int64_t base = seek->whence == 0 ? 0 : seek->whence == 1 ? (int64_t)f_tell(&self->fp) : (int64_t)f_size(&self->fp);
    int64_t target = base + seek->offset;
    if ((seek->whence < 0 || seek->whence > 2) || target < 0 || target > (int64_t)UINT32_MAX) {
        *errcode = KT_VFS_EINVAL;
        return KT_STREAM_FAILED;
    }
    FRESULT res = f_lseek(&self->fp, (FSIZE_t)target);
    if (res != FR_OK) {
        *errcode = kt_vfs_fat_errno(res);
        return KT_STREAM_FAILED;
    }
    // The caller gets the position the library reached, which need not be the one asked for.
    seek->offset = (kt_int_t)f_tell(&self->fp);
    return 0;
}

kt_uint_t file_ioctl(kt_obj_t self_in, kt_uint_t request, uintptr_t arg, int *errcode) {
    vfs_fat_file_t *self = file_of(self_in);
    if (request == KT_STREAM_CLOSE) {
        if (!self->open || put_off_close(self)) {
            return 0;
        }
        FRESULT res = close_now(self);
        if (res != FR_OK && !put_off_close_report(self, kt_vfs_fat_errno(res))) {
            *errcode = kt_vfs_fat_errno(res);
            return KT_STREAM_FAILED;
        }
        return 0;
    }
    if (request == KT_STREAM_GET_BUFFER_SIZE) {
        return 0; // no preference: readers use their own size
    }
    if (!self->open) {
        *errcode = KT_VFS_EINVAL;
        return KT_STREAM_FAILED;
    }
    if (request == KT_STREAM_SEEK) {
        return file_seek(self, (kt_stream_seek_t *)arg, errcode);
    }
    if (request == KT_STREAM_FLUSH) {
        FRESULT res = f_sync(&self->fp);
        if (res != FR_OK) {
            *errcode = kt_vfs_fat_errno(res);
            return KT_STREAM_FAILED;
        }
        return 0;
    }
    *errcode = KT_VFS_EINVAL;
    return KT_STREAM_FAILED;
}

constinit const kt_stream_p_t fileio_stream_p = {0, file_read, file_write, file_ioctl, 0, 0, 0, 0};
// Text goes through the shared text layer, over the binary stream.
constinit const kt_stream_p_t textio_stream_p = {0, kt_vfs_text_read, kt_vfs_text_write, kt_vfs_text_ioctl, 1, 0, 0, 0};

// The FAT open mode and the file type of a mode text; ValueError for an invalid one.
BYTE parse_mode(kt_obj_t mode_in, const kt_obj_type_t **type) {
    size_t len;
    const char *mode = kt_obj_str_get_data(mode_in, &len);
    BYTE access = 0;
    // Letters may come in any order and are only counted here; the check after the loop wants
    // exactly one of r, w, x and a, and at most one '+' and one of b or t. So "rb" and "br" are
    // equal, while "", "rw" and "rbt" are refused.
    int kinds = 0, pluses = 0, types = 0;
    *type = &kt_type_vfs_fat_textio;
    for (size_t i = 0; i < len; i++) {
        switch (mode[i]) {
            case 'r': access = FA_READ; kinds++; break;
            case 'w': access = FA_WRITE | FA_CREATE_ALWAYS; kinds++; break;
            case 'x': access = FA_WRITE | FA_CREATE_NEW; kinds++; break;
            case 'a': access = FA_WRITE | FA_OPEN_APPEND; kinds++; break;
            case '+': pluses++; break;
            case 'b': *type = &kt_type_vfs_fat_fileio; types++; break;
            case 't': *type = &kt_type_vfs_fat_textio; types++; break;
            // Pushes the count far below 1, so a valid letter before or after cannot make up for
            // it: "rq" ends at -100 and "qr" at -99.
            default: kinds = -100; break;
        }
    }
    if (kinds != 1 || pluses > 1 || types > 1) {
        kt_arg_error_invalid(KT_QSTR_mode);
    }
    // '+' adds the missing direction and keeps the creation bits: "r+" becomes FA_READ | FA_WRITE,
    // and "w+" still empties the file.
    return pluses ? (BYTE)(access | FA_READ | FA_WRITE) : access;
}

// Gives a read-only file the cluster map for fast seeking when the heap has room for it.
void add_link_map(FIL *fp) {
    DWORD probe[1] = {1};
    fp->cltbl = probe;
    FRESULT res = f_lseek(fp, CREATE_LINKMAP);
    fp->cltbl = nullptr;
    if (res != FR_NOT_ENOUGH_CORE) {
        return;
    }
    DWORD need = probe[0];
    DWORD *map = (DWORD *)m_malloc_maybe(m_size_mul(need, sizeof(DWORD)));
    if (map == nullptr) {
        return;
    }
    map[0] = need;
    fp->cltbl = map;
    if (f_lseek(fp, CREATE_LINKMAP) != FR_OK) {
        fp->cltbl = nullptr;
        m_free(map);
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_vfs_fat_fileio, KT_QSTR_FileIO, KT_TYPE_FLAG_ITER_NEXT, print, kt_vfs_file_print, attr,
                         kt_vfs_file_attr, iternext, kt_vfs_file_iternext, protocol, &fileio_stream_p, locals_dict,
                         &kt_vfs_file_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_vfs_fat_textio, KT_QSTR_TextIOWrapper, KT_TYPE_FLAG_ITER_NEXT, print, kt_vfs_file_print,
                         attr, kt_vfs_file_attr, iternext, kt_vfs_file_iternext, protocol, &textio_stream_p, locals_dict,
                         &kt_vfs_file_locals_dict);

kt_obj_t kt_vfs_fat_file_open(fs_user_mount_t *vfs, kt_obj_t path_in, kt_obj_t mode_in) {
    const char *path = kt_vfs_path_text(path_in);
    if (kt_obj_get_type(mode_in) != &kt_type_str) {
        kt_arg_error_invalid(KT_QSTR_mode);
    }
    const kt_obj_type_t *type;
    BYTE mode = parse_mode(mode_in, &type);
    if ((mode & FA_WRITE) && !kt_vfs_fat_writable_by_python(vfs)) {
        kt_raise_OSError(KT_VFS_EROFS);
    }
    vfs_fat_file_t *file = kt_obj_malloc_with_finaliser(vfs_fat_file_t, type);
    kt_vfs_file_init(&file->file, &fileio_stream_p, path_in, mode_in);
    file->vfs = KT_OBJ_FROM_PTR(vfs);
    file->open = false;
    file->close_error = 0;
    file->closing = background_callback_t{};
    FRESULT res = f_open(&vfs->fatfs, &file->fp, path, mode);
    if (kt_vfs_fat_collect_if_locked(res)) {
        res = f_open(&vfs->fatfs, &file->fp, path, mode);
    }
    if (res != FR_OK) {
        kt_vfs_fat_raise_path(res, path_in);
    }
    file->open = true;
    list_file(file);
    if (mode == FA_READ) {
        add_link_map(&file->fp);
    }
    return KT_OBJ_FROM_PTR(file);
}

namespace {

// The list outlives the heap of a run: an entry counts only while it is an open file.
void forget_stale_entries() {
    for (vfs_fat_file_t *&file : listed) {
        if (file != nullptr && (gc_nbytes(file) < sizeof(vfs_fat_file_t) || !file->open ||
                                (file->file.base.type != &kt_type_vfs_fat_fileio && file->file.base.type != &kt_type_vfs_fat_textio))) {
            file = nullptr;
        }
    }
}

} // namespace

void kt_vfs_fat_close_all_files() {
    forget_stale_entries();
    for (vfs_fat_file_t *file : listed) {
        if (file != nullptr) {
            close_put_off(file);
        }
    }
}

void kt_vfs_fat_close_dropped_files() {
    forget_stale_entries();
    vfs_fat_file_t *dropped[listed_max];
    size_t n = 0;
    gc_mark_without_machine_stack();
    for (vfs_fat_file_t *file : listed) {
        if (file != nullptr && !gc_is_marked(file)) {
            dropped[n++] = file;
        }
    }
    gc_unmark();
    for (size_t i = 0; i < n; i++) {
        close_put_off(dropped[i]);
    }
}
