// What the file objects of all volume types share: the text layer with its newline handling,
// lines as each newline= mode ends them, writes that take only what the file holds, the
// attributes name, mode and closed, the method table and the printed form.

#include "extmod/vfs_file.h"

#include <cstring>

#include "extmod/vfs_errno.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stream_methods.h"
#include "py/vstr.h"

namespace {

constexpr int NO_BYTE = -1;

kt_vfs_file_t *file_of(kt_obj_t self) { return (kt_vfs_file_t *)KT_OBJ_TO_PTR(self); }

bool has_char(const char *text, size_t len, char c) { return std::memchr(text, c, len) != nullptr; }

// A binary file's mode as CPython's binary files report it: "rb", "wb", "ab" or "xb", with "+"
// after the "b" when it also reads or writes.
kt_obj_t binary_mode(const char *mode, size_t len) {
    char out[4];
    size_t n = 0;
    bool plus = has_char(mode, len, '+');
    out[n++] = has_char(mode, len, 'x') ? 'x' : has_char(mode, len, 'a') ? 'a' : plus || has_char(mode, len, 'r') ? 'r' : 'w';
    out[n++] = 'b';
    if (plus) {
        out[n++] = '+';
    }
    return kt_obj_new_str(out, n);
}

} // namespace

void kt_vfs_file_init(kt_vfs_file_t *file, const kt_stream_p_t *raw, kt_obj_t name, kt_obj_t mode) {
    size_t len;
    const char *text = kt_obj_str_get_data(mode, &len);
    file->raw = raw;
    file->name = name;
    file->mode = has_char(text, len, 'b') ? binary_mode(text, len) : mode;
    file->ahead = NO_BYTE;
    file->newline = KT_VFS_NEWLINE_UNIVERSAL;
    file->closed = false;
}

bool kt_vfs_is_file(kt_obj_t o) {
    if (!kt_obj_is_obj(o)) {
        return false;
    }
    const kt_obj_type_t *type = kt_obj_get_type(o);
    return KT_OBJ_TYPE_HAS_SLOT(type, locals_dict) && KT_OBJ_TYPE_GET_SLOT(type, locals_dict) == &kt_vfs_file_locals_dict;
}

uint8_t kt_vfs_newline_of(kt_obj_t newline) {
    if (newline == kt_const_none) {
        return KT_VFS_NEWLINE_UNIVERSAL;
    }
    if (!kt_obj_is_str(newline)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("newline must be str or None, not %s"), kt_obj_get_type_str(newline));
    }
    size_t len;
    const char *text = kt_obj_str_get_data(newline, &len);
    static constexpr struct {
        const char *text;
        uint8_t code;
    } modes[] = {{"", KT_VFS_NEWLINE_UNTRANSLATED}, {"\n", KT_VFS_NEWLINE_LF}, {"\r", KT_VFS_NEWLINE_CR},
                 {"\r\n", KT_VFS_NEWLINE_CRLF}};
    for (const auto &m : modes) {
        if (std::strlen(m.text) == len && std::memcmp(m.text, text, len) == 0) {
            return m.code;
        }
    }
    kt_raise_ValueError_varg(KT_ERROR_TEXT("illegal newline value: %s"), kt_obj_str_get_str(newline));
}

// ---- The text layer ----

namespace {

// One byte from the volume, or NO_BYTE at the end; false on an error (errcode set).
bool raw_byte(kt_vfs_file_t *f, int *byte, int *errcode) {
    uint8_t c;
    kt_uint_t n = f->raw->read(KT_OBJ_FROM_PTR(f), &c, 1, errcode);
    if (n == KT_STREAM_FAILED) {
        return false;
    }
    *byte = n == 0 ? NO_BYTE : c;
    return true;
}

// Universal newlines: "\r\n" and a lone "\r" become "\n", in place. A "\r" at the end of what
// was read needs the next byte to tell which it is; a byte that is not "\n" waits in ahead.
kt_uint_t translate_universal(kt_vfs_file_t *f, uint8_t *buf, kt_uint_t n, int *errcode) {
    kt_uint_t out = 0;
    for (kt_uint_t i = 0; i < n; ++i) {
        uint8_t c = buf[i];
        if (c != '\r') {
            buf[out++] = c;
            continue;
        }
        buf[out++] = '\n';
        if (i + 1 < n) {
            i += buf[i + 1] == '\n';
            continue;
        }
        int next;
        if (!raw_byte(f, &next, errcode)) {
            return KT_STREAM_FAILED;
        }
        if (next != '\n') {
            f->ahead = (int16_t)next;
        }
    }
    return out;
}

} // namespace

kt_uint_t kt_vfs_text_read(kt_obj_t self, void *buf_in, kt_uint_t size, int *errcode) {
    kt_vfs_file_t *f = file_of(self);
    uint8_t *buf = (uint8_t *)buf_in;
    if (size == 0) {
        return 0;
    }
    kt_uint_t n = 0;
    if (f->ahead != NO_BYTE) {
        buf[n++] = (uint8_t)f->ahead;
        f->ahead = NO_BYTE;
    }
    if (n < size) {
        kt_uint_t got = f->raw->read(self, buf + n, size - n, errcode);
        if (got == KT_STREAM_FAILED) {
            if (n == 0) {
                return KT_STREAM_FAILED;
            }
            got = 0;
        }
        n += got;
    }
    return f->newline == KT_VFS_NEWLINE_UNIVERSAL ? translate_universal(f, buf, n, errcode) : n;
}

// "\n" goes out as the newline= text asks; everything else as it is.
kt_uint_t kt_vfs_text_write(kt_obj_t self, const void *buf_in, kt_uint_t size, int *errcode) {
    kt_vfs_file_t *f = file_of(self);
    if (f->newline != KT_VFS_NEWLINE_CR && f->newline != KT_VFS_NEWLINE_CRLF) {
        return f->raw->write(self, buf_in, size, errcode);
    }
    const char *buf = (const char *)buf_in;
    char chunk[64];
    size_t used = 0;
    for (kt_uint_t i = 0; i <= size; ++i) {
        bool flush = i == size || used + 2 > sizeof(chunk);
        if (flush && used > 0) {
            if (f->raw->write(self, chunk, (kt_uint_t)used, errcode) == KT_STREAM_FAILED) {
                return KT_STREAM_FAILED;
            }
            used = 0;
        }
        if (i == size) {
            break;
        }
        if (buf[i] == '\n') {
            chunk[used++] = '\r';
            if (f->newline == KT_VFS_NEWLINE_CRLF) {
                chunk[used++] = '\n';
            }
        } else {
            chunk[used++] = buf[i];
        }
    }
    return size;
}

// A byte read ahead is not yet given, so the position the file reports is one before the
// volume's; any seek drops it.
kt_uint_t kt_vfs_text_ioctl(kt_obj_t self, kt_uint_t request, uintptr_t arg, int *errcode) {
    kt_vfs_file_t *f = file_of(self);
    if (request == KT_STREAM_SEEK && f->ahead != NO_BYTE) {
        kt_stream_seek_t *seek = (kt_stream_seek_t *)arg;
        if (seek->whence == 1) {
            seek->offset -= 1;
        }
        f->ahead = NO_BYTE;
    }
    return f->raw->ioctl(self, request, arg, errcode);
}

// ---- Lines ----

namespace {

const kt_stream_p_t *stream_of(kt_obj_t self) { return kt_get_stream_raise(self, KT_STREAM_OP_READ); }

// The next byte as the file gives it (through the text layer for text), or NO_BYTE.
int next_byte(kt_obj_t self, const kt_stream_p_t *s) {
    uint8_t c;
    int err = 0;
    kt_uint_t n = s->read(self, &c, 1, &err);
    if (n == KT_STREAM_FAILED) {
        kt_raise_OSError(err);
    }
    return n == 0 ? NO_BYTE : c;
}

// Whether a "\r" just read ends the line, looking at the byte after it when the mode needs
// to: that byte joins the line when it is the "\n" of a "\r\n", else it waits for the next read.
bool ends_at_cr(kt_obj_t self, const kt_stream_p_t *s, uint8_t mode, vstr_t *line) {
    if (mode == KT_VFS_NEWLINE_CR) {
        return true;
    }
    if (mode != KT_VFS_NEWLINE_UNTRANSLATED && mode != KT_VFS_NEWLINE_CRLF) {
        return false;
    }
    int next = next_byte(self, s);
    if (next == '\n') {
        vstr_add_byte(line, '\n');
        return true;
    }
    file_of(self)->ahead = (int16_t)next;
    return mode == KT_VFS_NEWLINE_UNTRANSLATED;
}

// One line, ended as the newline mode says (a binary file's at "\n"), of at most limit bytes
// (limit < 0: no limit); empty at the end of the file.
kt_obj_t read_line(kt_obj_t self, kt_int_t limit) {
    const kt_stream_p_t *s = stream_of(self);
    uint8_t mode = s->is_text ? file_of(self)->newline : KT_VFS_NEWLINE_LF;
    vstr_t line;
    vstr_init(&line, 16);
    while (limit < 0 || line.len < (size_t)limit) {
        int c = next_byte(self, s);
        if (c == NO_BYTE) {
            break;
        }
        vstr_add_byte(&line, (byte)c);
        bool ends = c == '\n' ? mode != KT_VFS_NEWLINE_CR && mode != KT_VFS_NEWLINE_CRLF
                              : c == '\r' && ends_at_cr(self, s, mode, &line);
        if (ends) {
            break;
        }
    }
    return s->is_text ? kt_obj_new_str_from_vstr(&line) : kt_obj_new_bytes_from_vstr(&line);
}

kt_int_t size_argument(size_t n_args, const kt_obj_t *args) {
    return n_args > 1 && args[1] != kt_const_none ? kt_obj_get_int(args[1]) : -1;
}

kt_obj_t file_readline(size_t n_args, const kt_obj_t *args) { return read_line(args[0], size_argument(n_args, args)); }

// Lines to the end, or (hint > 0) until their total length passes hint.
kt_obj_t file_readlines(size_t n_args, const kt_obj_t *args) {
    kt_int_t hint = size_argument(n_args, args);
    kt_obj_t lines = kt_obj_new_list(0, nullptr);
    size_t total = 0;
    for (;;) {
        kt_obj_t line = read_line(args[0], -1);
        size_t len = (size_t)kt_obj_get_int(kt_obj_len(line));
        if (len == 0) {
            return lines;
        }
        kt_obj_list_append(lines, line);
        total += len;
        if (hint > 0 && total > (size_t)hint) {
            return lines;
        }
    }
}

// ---- Writes ----

// A text file takes str only, a binary one anything with bytes but str, as io's files do.
kt_obj_t checked_write(kt_obj_t self, kt_obj_t data) {
    bool text = stream_of(self)->is_text;
    if (text && !kt_obj_is_str(data)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("write() argument must be str, not %s"), kt_obj_get_type_str(data));
    }
    if (!text && kt_obj_is_str(data)) {
        kt_raise_TypeError(KT_ERROR_TEXT("a bytes-like object is required, not 'str'"));
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(data, &info, KT_BUFFER_READ);
    return kt_stream_write(self, info.buf, info.len, KT_STREAM_RW_WRITE);
}

kt_obj_t file_write(kt_obj_t self, kt_obj_t data) { return checked_write(self, data); }

kt_obj_t file_writelines(kt_obj_t self, kt_obj_t lines) {
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(lines, &buf), line;
    while ((line = kt_iternext(iter)) != KT_OBJ_NULL) {
        file_write(self, line);
    }
    return kt_const_none;
}

kt_obj_t file_enter(kt_obj_t self) { return self; }

// readable() and writable() answer from the mode, seekable() and isatty() for any file of a
// volume; a closed file refuses all four, as CPython's do.
const char *open_file_mode(kt_obj_t self) {
    kt_vfs_file_t *f = file_of(self);
    if (f->closed) {
        kt_raise_ValueError(KT_ERROR_TEXT("I/O operation on closed file"));
    }
    return kt_obj_str_get_str(f->mode);
}

kt_obj_t file_readable(kt_obj_t self) {
    const char *mode = open_file_mode(self);
    return kt_obj_new_bool(std::strchr(mode, 'r') != nullptr || std::strchr(mode, '+') != nullptr);
}

kt_obj_t file_writable(kt_obj_t self) {
    const char *mode = open_file_mode(self);
    return kt_obj_new_bool(std::strpbrk(mode, "wax+") != nullptr);
}

kt_obj_t file_seekable(kt_obj_t self) {
    open_file_mode(self);
    return kt_const_true;
}

kt_obj_t file_isatty(kt_obj_t self) {
    open_file_mode(self);
    return kt_const_false;
}

// A file left open is closed when it is collected, so its data reaches the volume.
kt_obj_t file_del(kt_obj_t self) {
    kt_stream_close(self);
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(file_readline_obj, 1, 2, file_readline);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(file_readlines_obj, 1, 2, file_readlines);
KT_DEFINE_CONST_FUN_OBJ_2(file_write_obj, file_write);
KT_DEFINE_CONST_FUN_OBJ_2(file_writelines_obj, file_writelines);
KT_DEFINE_CONST_FUN_OBJ_1(file_enter_obj, file_enter);
KT_DEFINE_CONST_FUN_OBJ_1(file_readable_obj, file_readable);
KT_DEFINE_CONST_FUN_OBJ_1(file_writable_obj, file_writable);
KT_DEFINE_CONST_FUN_OBJ_1(file_seekable_obj, file_seekable);
KT_DEFINE_CONST_FUN_OBJ_1(file_isatty_obj, file_isatty);
KT_DEFINE_CONST_FUN_OBJ_1(file_del_obj, file_del);

const kt_rom_map_elem_t file_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_read), KT_ROM_PTR(&kt_stream_read_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&kt_stream_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_readline), KT_ROM_PTR(&file_readline_obj)},
    {KT_ROM_QSTR(KT_QSTR_readlines), KT_ROM_PTR(&file_readlines_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&file_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_writelines), KT_ROM_PTR(&file_writelines_obj)},
    {KT_ROM_QSTR(KT_QSTR_flush), KT_ROM_PTR(&kt_stream_flush_obj)},
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&kt_stream_close_obj)},
    {KT_ROM_QSTR(KT_QSTR_seek), KT_ROM_PTR(&kt_stream_seek_obj)},
    {KT_ROM_QSTR(KT_QSTR_tell), KT_ROM_PTR(&kt_stream_tell_obj)},
    {KT_ROM_QSTR(KT_QSTR_readable), KT_ROM_PTR(&file_readable_obj)},
    {KT_ROM_QSTR(KT_QSTR_writable), KT_ROM_PTR(&file_writable_obj)},
    {KT_ROM_QSTR(KT_QSTR_seekable), KT_ROM_PTR(&file_seekable_obj)},
    {KT_ROM_QSTR(KT_QSTR_isatty), KT_ROM_PTR(&file_isatty_obj)},
    {KT_ROM_QSTR(KT_QSTR___del__), KT_ROM_PTR(&file_del_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&file_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&kt_stream___exit___obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_vfs_file_locals_dict, file_locals_table);

kt_obj_t kt_vfs_file_iternext(kt_obj_t self) {
    kt_obj_t line = read_line(self, -1);
    return kt_obj_get_int(kt_obj_len(line)) == 0 ? KT_OBJ_NULL : line;
}

void kt_vfs_file_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    kt_vfs_file_t *f = file_of(self);
    if (dest[0] != KT_OBJ_NULL) {
        return; // read only
    }
    switch (attr) {
        case KT_QSTR_name:
            dest[0] = f->name;
            break;
        case KT_QSTR_mode:
            dest[0] = f->mode;
            break;
        case KT_QSTR_closed:
            dest[0] = kt_obj_new_bool(f->closed);
            break;
        default:
            dest[1] = KT_OBJ_SENTINEL; // the methods
            break;
    }
}

void kt_vfs_file_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<io.%q %p>", (qstr)kt_obj_get_type_qstr(self), KT_OBJ_TO_PTR(self));
}
