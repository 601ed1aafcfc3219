// The host's own directories as a volume of the virtual file system, mounted at "/" for the
// runner: programs open files and import modules through the same file-system layer as on the
// board, with the host's paths (relative ones from the runner's working directory).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "extmod/vfs.h"
#include "extmod/vfs_errno.h"
#include "extmod/vfs_file.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"
#include "py/stream_methods.h"
#include "tools/ketch/ketch.h"

namespace {

// The board's number for what the host reported.
int board_errno(int host_errno) {
    // Host errors without a case here, such as the EBADF that a closed file gives, come out as
    // KT_VFS_EIO.
    switch (host_errno) {
        case EPERM: return KT_VFS_EPERM;
        case ENOENT: return KT_VFS_ENOENT;
        case ENOMEM: return KT_VFS_ENOMEM;
        case EACCES: return KT_VFS_EACCES;
        case EBUSY: return KT_VFS_EBUSY;
        case EEXIST: return KT_VFS_EEXIST;
        case ENOTDIR: return KT_VFS_ENOTDIR;
        case EISDIR: return KT_VFS_EISDIR;
        case EINVAL: return KT_VFS_EINVAL;
        case EMFILE: return KT_VFS_EMFILE;
        case ENOSPC: return KT_VFS_ENOSPC;
        case EROFS: return KT_VFS_EROFS;
        default: return KT_VFS_EIO;
    }
}

// ---- Files ----

struct host_file_t {
    // Stays first, so that a pointer to the object is also a pointer to the part that the shared
    // kt_vfs_file functions work on.
    kt_vfs_file_t file;
    int fd; // -1 once closed
};

host_file_t *file_of(kt_obj_t self) { return (host_file_t *)KT_OBJ_TO_PTR(self); }

// A stream function reports failure in two places, the code in *errcode and the result
// KT_STREAM_FAILED; this sets both, so callers can return it directly.
kt_uint_t fail(int *errcode, int host_errno) {
    *errcode = board_errno(host_errno);
    return KT_STREAM_FAILED;
}

// Makes one successful read at most, so the result may be shorter than size; 0 is the end of the
// file and not an error. A read broken off by a signal is repeated.
kt_uint_t file_read(kt_obj_t self_in, void *buf, kt_uint_t size, int *errcode) {
    host_file_t *self = file_of(self_in);
    if (self->fd < 0) {
        return fail(errcode, EBADF);
    }
    ssize_t n;
    do {
        n = read(self->fd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? fail(errcode, errno) : (kt_uint_t)n;
}

// Goes on until the host has taken all of size. If 10 bytes are asked for and the first write
// takes 6, the next starts at p + 6 with 4 to go. On an error the result is a plain failure, even
// if earlier bytes have already been written.
kt_uint_t file_write(kt_obj_t self_in, const void *buf, kt_uint_t size, int *errcode) {
    host_file_t *self = file_of(self_in);
    if (self->fd < 0) {
        return fail(errcode, EBADF);
    }
    const char *p = (const char *)buf;
    kt_uint_t done = 0;
    while (done < size) {
        ssize_t n = write(self->fd, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so ENOSPC stands in for it; going round again
            // could loop without end.
            return fail(errcode, n < 0 ? errno : ENOSPC);
        }
        done += (kt_uint_t)n;
    }
    return done;
}

kt_uint_t file_seek(host_file_t *self, kt_stream_seek_t *seek, int *errcode) {
    int whence = seek->whence == 0 ? SEEK_SET : seek->whence == 1 ? SEEK_CUR : seek->whence == 2 ? SEEK_END : -1;
    // An unknown whence sets errno itself, so that it leaves through the same failure branch as a
    // failed lseek. Positions above INT32_MAX are refused with EINVAL.
    off_t at = whence < 0 ? (errno = EINVAL, -1) : lseek(self->fd, seek->offset, whence);
    if (at < 0 || at > INT32_MAX) {
        return fail(errcode, at < 0 ? errno : EINVAL);
    }
    // The new absolute position goes back through the request: from position 10, an offset of 5
    // with whence 1 gives 15. The return value only says that the seek worked.
    seek->offset = (kt_int_t)at;
    return 0;
}

// Closing and the buffer size are answered before the check for a closed file, so both also
// succeed on one; every other request then fails with EINVAL.
kt_uint_t file_ioctl(kt_obj_t self_in, kt_uint_t request, uintptr_t arg, int *errcode) {
    host_file_t *self = file_of(self_in);
    switch (request) {
        case KT_STREAM_CLOSE:
            if (self->fd >= 0) {
                int fd = self->fd;
                // Cleared before close is called, so that even when close fails the number is not
                // closed a second time, when the host may have given it to another file. A
                // repeated close request finds -1 and returns 0.
                self->fd = -1;
                self->file.closed = true;
                if (close(fd) != 0) {
                    return fail(errcode, errno);
                }
            }
            return 0;
        case KT_STREAM_GET_BUFFER_SIZE:
            return 255; // the host has memory to spare: the largest chunk the source reader takes
        default:
            break;
    }
    if (self->fd < 0) {
        return fail(errcode, EINVAL);
    }
    switch (request) {
        case KT_STREAM_SEEK: return file_seek(self, (kt_stream_seek_t *)arg, errcode);
        case KT_STREAM_FLUSH: return 0; // nothing is held back
        case KT_STREAM_POLL: return arg & (KT_STREAM_POLL_RD | KT_STREAM_POLL_WR);
        default: return fail(errcode, EINVAL);
    }
}

constinit const kt_stream_p_t binary_stream_p = {0, file_read, file_write, file_ioctl, 0, 0, 0, 0};
// Text goes through the shared text layer, over the binary stream.
constinit const kt_stream_p_t text_stream_p = {0, kt_vfs_text_read, kt_vfs_text_write, kt_vfs_text_ioctl, 1, 0, 0, 0};

}  // namespace
// The two file types share printing, attributes, iteration and methods. They differ in name and in
// stream protocol, and that alone decides whether data passes through the text layer.
KT_DEFINE_CONST_OBJ_TYPE(host_fileio_type, KT_QSTR_FileIO, KT_TYPE_FLAG_ITER_NEXT, print, kt_vfs_file_print, attr,
                         kt_vfs_file_attr, iternext, kt_vfs_file_iternext, protocol, &binary_stream_p, locals_dict,
                         &kt_vfs_file_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(host_textio_type, KT_QSTR_TextIOWrapper, KT_TYPE_FLAG_ITER_NEXT, print, kt_vfs_file_print,
                         attr, kt_vfs_file_attr, iternext, kt_vfs_file_iternext, protocol, &text_stream_p, locals_dict,
                         &kt_vfs_file_locals_dict);
namespace {

// The open flags and file type of a mode text, as the board's volumes read it.
int parse_mode(kt_obj_t mode_in, const kt_obj_type_t **type) {
    if (!kt_obj_is_str(mode_in)) {
        kt_arg_error_invalid(KT_QSTR_mode);
    }
    size_t len;
    const char *mode = kt_obj_str_get_data(mode_in, &len);
    // Counts each group of letters, since order is free but exactly one of r, w, x and a is
    // needed. "rb+" gives one of each and passes; "rw" has two kinds and an empty mode none, so
    // both are refused.
    int access = 0, kinds = 0, pluses = 0, types = 0;
    *type = &host_textio_type;
    for (size_t i = 0; i < len; i++) {
        switch (mode[i]) {
            case 'r': access = O_RDONLY; kinds++; break;
            case 'w': access = O_WRONLY | O_CREAT | O_TRUNC; kinds++; break;
            case 'x': access = O_WRONLY | O_CREAT | O_EXCL; kinds++; break;
            case 'a': access = O_WRONLY | O_CREAT | O_APPEND; kinds++; break;
            case '+': pluses++; break;
            case 'b': *type = &host_fileio_type; types++; break;
            case 't': *type = &host_textio_type; types++; break;
            // Far enough below 1 that a valid letter after the unknown one, as in "?r" with -99,
            // does not make the mode acceptable.
            default: kinds = -100; break;
        }
    }
    if (kinds != 1 || pluses > 1 || types > 1) {
        kt_arg_error_invalid(KT_QSTR_mode);
    }
    // A plus replaces the access but keeps the creation flags: "w+" becomes O_RDWR with O_CREAT
    // and O_TRUNC.
    return pluses ? (access & ~(O_RDONLY | O_WRONLY)) | O_RDWR : access;
}

// ---- The volume ----

kt_obj_t volume_open(kt_obj_t self, kt_obj_t path_in, kt_obj_t mode_in) {
    (void)self;
    const char *path = kt_vfs_path_text(path_in);
    const kt_obj_type_t *type;
    int flags = parse_mode(mode_in, &type);
    // Allocated before the host file is opened, so that a failed allocation cannot leave a
    // descriptor without an owner.
    host_file_t *file = kt_obj_malloc_with_finaliser(host_file_t, type);
    kt_vfs_file_init(&file->file, &binary_stream_p, path_in, mode_in);
    // Until the open has succeeded the object must count as closed: if an error is raised below, a
    // finaliser that closes it finds nothing to do.
    file->fd = -1;
    int fd = open(path, flags | O_CLOEXEC, 0666);
    struct stat st;
    // The host lets a directory be opened for reading, so the type is checked afterwards. The
    // error is kept in err because the close below may change errno.
    int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (err != 0) {
        if (fd >= 0) {
            close(fd);
        }
        kt_raise_OSError(board_errno(err));
    }
    file->fd = fd;
    return KT_OBJ_FROM_PTR(file);
}

kt_obj_t volume_stat(kt_obj_t self, kt_obj_t path_in) {
    (void)self;
    struct stat st;
    if (stat(kt_vfs_path_text(path_in), &st) != 0) {
        kt_raise_OSError(board_errno(errno));
    }
    // The order is that of os.stat: mode, inode, device, links, user, group, size, then access,
    // modification and change times. The mode holds just the file type, without permission bits,
    // and whatever is not a directory counts as a regular file.
    kt_obj_t items[10] = {
        kt_obj_new_small_int(S_ISDIR(st.st_mode) ? KT_S_IFDIR : KT_S_IFREG),
        kt_obj_new_small_int(0),
        kt_obj_new_small_int(0),
        kt_obj_new_small_int(0),
        kt_obj_new_small_int(0),
        kt_obj_new_small_int(0),
        kt_obj_new_int_from_ll((long long)st.st_size),
        kt_obj_new_int_from_ll((long long)st.st_atime),
        kt_obj_new_int_from_ll((long long)st.st_mtime),
        kt_obj_new_int_from_ll((long long)st.st_ctime),
    };
    return kt_obj_new_tuple(10, items);
}

kt_obj_t volume_umount(kt_obj_t self) {
    (void)self;
    return kt_const_none;
}

// Does not raise: any failure of stat, a refused permission included, means that there is nothing
// to import. Devices and pipes are also reported as absent, unlike in volume_stat.
kt_import_stat_t volume_import_stat(void *self, const char *path) {
    (void)self;
    struct stat st;
    if (stat(path, &st) != 0) {
        return KT_IMPORT_STAT_NO_EXIST;
    }
    return S_ISDIR(st.st_mode) ? KT_IMPORT_STAT_DIR : S_ISREG(st.st_mode) ? KT_IMPORT_STAT_FILE : KT_IMPORT_STAT_NO_EXIST;
}

KT_DEFINE_CONST_FUN_OBJ_3(volume_open_obj, volume_open);
KT_DEFINE_CONST_FUN_OBJ_2(volume_stat_obj, volume_stat);
KT_DEFINE_CONST_FUN_OBJ_1(volume_umount_obj, volume_umount);

const kt_rom_map_elem_t volume_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_open), KT_ROM_PTR(&volume_open_obj)},
    {KT_ROM_QSTR(KT_QSTR_stat), KT_ROM_PTR(&volume_stat_obj)},
    {KT_ROM_QSTR(KT_QSTR_umount), KT_ROM_PTR(&volume_umount_obj)},
};
KT_DEFINE_CONST_DICT(volume_locals, volume_locals_table);

constinit const kt_vfs_proto_t volume_proto = {KT_QSTR_protocol_vfs, volume_import_stat};

}  // namespace
// The runner's own texts are not among the built-in names: the type goes by "mount".
KT_DEFINE_CONST_OBJ_TYPE(host_volume_type, KT_QSTR_mount, KT_TYPE_FLAG_NONE, protocol, &volume_proto, locals_dict,
                         &volume_locals);
namespace {

// The volume has no state of its own, so one constant object is enough and its methods ignore
// self.
constinit const kt_obj_base_t host_volume = {&host_volume_type};

} // namespace

void host_volume_mount() {
    // The record comes from the interpreter's heap, so the heap and the runtime must be set up
    // before this call.
    kt_vfs_mount_t *record = m_new_obj(kt_vfs_mount_t);
    record->str = "/";
    record->len = 1;
    record->obj = KT_OBJ_FROM_PTR(&host_volume);
    kt_vfs_mount_push(record);
    // Relative paths go to this volume, which resolves them from the runner's directory.
    KT_STATE_VM(vfs_cur) = record;
}
