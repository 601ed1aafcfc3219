// StringIO and BytesIO: the stream protocol over a growable buffer, with the generic stream
// methods in their tables.

#include "py/objstringio.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/stream_methods.h"
#include "py/vstr.h"

namespace {

// Keeps the contents in a vstr with a byte position, and serves reads, writes and seeks through
// the protocol tables of both types. Construction either borrows the data of a str or bytes or
// fills a buffer the stream owns; ref_obj tells the two apart and decides whether a write must
// copy first and whether closing clears the buffer. Close drops vstr, after which open_stream
// turns reads, writes, seeks and getvalue into a ValueError.
constexpr int KT_EFBIG = 27;
constexpr int KT_EINVAL = 22;

// A subclass instance's stream is its native object.
kt_obj_stringio_t *stringio(kt_obj_t o) { return (kt_obj_stringio_t *)KT_OBJ_TO_PTR(kt_obj_native_of(o)); }

kt_obj_stringio_t *open_stream(kt_obj_t o) {
    kt_obj_stringio_t *s = stringio(o);
    if (s->vstr == nullptr) {
        kt_raise_ValueError(KT_ERROR_TEXT("I/O operation on closed file"));
    }
    return s;
}

// The borrowed data becomes a buffer of the stream's own before it may change.
void copy_on_write(kt_obj_stringio_t *s) {
    if (s->ref_obj == KT_OBJ_NULL) {
        return;
    }
    // The pointer and length are saved first because vstr_init overwrites the struct that holds
    // them. Clearing ref_obj at the end marks the buffer as owned, so later writes skip the copy.
    const char *data = s->vstr->buf;
    size_t len = s->vstr->len;
    vstr_init(s->vstr, len);
    vstr_add_strn(s->vstr, data, len);
    s->ref_obj = KT_OBJ_NULL;
}

kt_uint_t stringio_read(kt_obj_t self, void *buf, kt_uint_t size, int *errcode) {
    (void)errcode;
    kt_obj_stringio_t *s = open_stream(self);
    // A seek may leave pos past the end, so this test keeps the subtraction below from wrapping.
    // Zero means end of data.
    if (s->pos >= s->vstr->len) {
        return 0;
    }
    kt_uint_t n = (kt_uint_t)(s->vstr->len - s->pos);
    if (n > size) {
        n = size;
    }
    std::memcpy(buf, s->vstr->buf + s->pos, n);
    s->pos += n;
    return n;
}

kt_uint_t stringio_write(kt_obj_t self, const void *buf, kt_uint_t size, int *errcode) {
    kt_obj_stringio_t *s = open_stream(self);
    // Even a write that stays inside the current length changes bytes in place, so the copy cannot
    // wait until the buffer has to grow.
    copy_on_write(s);
    kt_uint_t end;
    if (__builtin_add_overflow(s->pos, size, &end)) {
        *errcode = KT_EFBIG;
        return KT_STREAM_FAILED;
    }
    vstr_t *v = s->vstr;
    if (end > v->len) {
        // Growing past the end: a position beyond it leaves a gap of zeros.
        size_t old_len = v->len;
        // With 3 bytes held and pos 5, writing 2 makes end 7: four bytes are added, bytes 3 and 4
        // are zeroed, and the data lands in 5 and 6. v->buf is read only after this call, since
        // growing may move the buffer.
        vstr_add_len(v, end - old_len);
        if (s->pos > old_len) {
            std::memset(v->buf + old_len, 0, s->pos - old_len);
        }
    }
    std::memcpy(v->buf + s->pos, buf, size);
    s->pos = end;
    return size;
}

kt_uint_t stringio_ioctl(kt_obj_t self, kt_uint_t request, uintptr_t arg, int *errcode) {
    kt_obj_stringio_t *s = stringio(self);
    switch (request) {
        case KT_STREAM_SEEK: {
            open_stream(self);
            kt_stream_seek_t *seek = (kt_stream_seek_t *)arg;
            kt_uint_t base = seek->whence == 1 ? s->pos : seek->whence == 2 ? (kt_uint_t)s->vstr->len : 0;
            kt_uint_t pos = base + (kt_uint_t)seek->offset;
            if (seek->whence != 0 && seek->offset < 0) {
                if (pos > base) {
                    pos = 0; // wrapped below the start
                }
            } else if (pos < base) {
                *errcode = KT_EINVAL;
                return KT_STREAM_FAILED;
            }
            s->pos = pos;
            seek->offset = (kt_int_t)pos;
            return 0;
        }
        case KT_STREAM_FLUSH:
            if (s->base.type == &kt_type_bytesio) {
                open_stream(self); // as CPython's: a closed BytesIO refuses flush, a StringIO not
            }
            return 0;
        case KT_STREAM_CLOSE:
            if (s->vstr != nullptr && s->ref_obj == KT_OBJ_NULL) {
                vstr_clear(s->vstr);
            }
            s->vstr = nullptr;
            s->ref_obj = KT_OBJ_NULL;
            return 0;
        default:
            *errcode = KT_EINVAL;
            return KT_STREAM_FAILED;
    }
}

void stringio_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    bool text = kt_obj_is_exact_type(self, &kt_type_stringio);
    kt_printf(print, text ? "<io.StringIO 0x%x>" : "<io.BytesIO 0x%x>", (kt_uint_t)self);
}

kt_obj_t stringio_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    kt_obj_stringio_t *s = kt_obj_malloc(kt_obj_stringio_t, type);
    s->vstr = m_new_obj(vstr_t);
    s->ref_obj = KT_OBJ_NULL;
    if (n_args == 0 || args[0] == kt_const_none) {
        vstr_init(s->vstr, 16);
        return KT_OBJ_FROM_PTR(s);
    }
    kt_obj_t initial = args[0];
    // Each class starts from its own kind of data only, as its writes take only that.
    const kt_obj_type_t *native = kt_obj_is_instance_type(type) ? kt_obj_class_native_base(type) : type;
    bool text = native == &kt_type_stringio;
    if (text && !kt_obj_is_str(initial) && !kt_obj_is_small_int(initial)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("initial_value must be str or None, not %s"), kt_obj_get_type_str(initial));
    }
    if (!text && kt_obj_is_str(initial)) {
        kt_raise_TypeError(KT_ERROR_TEXT("a bytes-like object is required, not 'str'"));
    }
    if (kt_obj_is_small_int(initial)) {
        kt_int_t n = kt_obj_small_int_value(initial);
        vstr_init(s->vstr, n > 0 ? (size_t)n : 16);
        return KT_OBJ_FROM_PTR(s);
    }
    if (kt_obj_is_str_or_bytes(initial)) {
        // Borrowed: the data of str and bytes never changes.
        size_t len;
        const char *data = kt_obj_str_get_data(initial, &len);
        vstr_init_fixed_buf(s->vstr, len, const_cast<char *>(data));
        s->vstr->len = len;
        s->ref_obj = initial;
        return KT_OBJ_FROM_PTR(s);
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(initial, &info, KT_BUFFER_READ);
    vstr_init(s->vstr, info.len);
    int err = 0;
    stringio_write(KT_OBJ_FROM_PTR(s), info.buf, (kt_uint_t)info.len, &err);
    s->pos = 0;
    return KT_OBJ_FROM_PTR(s);
}

// truncate(size=None): the contents cut to size bytes (the position when None); the position
// stays. Text is cut at the start of the character size falls in, so it stays whole.
kt_obj_t stringio_truncate(size_t n_args, const kt_obj_t *args) {
    kt_obj_stringio_t *s = open_stream(args[0]);
    kt_uint_t size = s->pos;
    if (n_args > 1 && args[1] != kt_const_none) {
        kt_int_t n = kt_obj_get_int(args[1]);
        if (n < 0) {
            kt_raise_ValueError_varg(KT_ERROR_TEXT("negative size value %d"), (int)n);
        }
        size = (kt_uint_t)n;
    }
    if (size < s->vstr->len) {
        copy_on_write(s);
        if (s->base.type == &kt_type_stringio) {
            while (size > 0 && ((uint8_t)s->vstr->buf[size] & 0xc0) == 0x80) {
                --size;
            }
        }
        s->vstr->len = size;
    }
    return kt_obj_new_int_from_uint(size);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(stringio_truncate_obj, 1, 2, stringio_truncate);

// StringIO takes str only and BytesIO anything with bytes but str, as io's classes do.
kt_obj_t stringio_write_method(kt_obj_t self, kt_obj_t data) {
    open_stream(self); // writing nothing to a closed stream is refused too
    bool text = kt_get_stream(self)->is_text;
    if (text && !kt_obj_is_str(data)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("string argument expected, got '%s'"), kt_obj_get_type_str(data));
    }
    if (!text && kt_obj_is_str(data)) {
        kt_raise_TypeError(KT_ERROR_TEXT("a bytes-like object is required, not 'str'"));
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(data, &info, KT_BUFFER_READ);
    return kt_stream_write(self, info.buf, info.len, KT_STREAM_RW_WRITE);
}
KT_DEFINE_CONST_FUN_OBJ_2(stringio_write_obj, stringio_write_method);

// A whence other than 0, 1 and 2 and a negative position are the caller's mistakes (ValueError,
// where a file gives OSError); a text stream's position is opaque, so it moves relative to here
// or the end by 0 only. The texts are CPython's, which differ between the two classes.
kt_obj_t stringio_seek(size_t n_args, const kt_obj_t *args) {
    bool text = kt_get_stream(args[0])->is_text;
    kt_int_t offset = kt_obj_get_int(args[1]);
    kt_int_t whence = n_args > 2 ? kt_obj_get_int(args[2]) : 0;
    if (whence < 0 || whence > 2) {
        kt_raise_ValueError_varg(text ? KT_ERROR_TEXT("Invalid whence (%d, should be 0, 1 or 2)")
                                      : KT_ERROR_TEXT("invalid whence (%d, should be 0, 1 or 2)"),
                                 (int)whence);
    }
    if (whence == 0 && offset < 0) {
        kt_raise_ValueError_varg(text ? KT_ERROR_TEXT("Negative seek position %d") : KT_ERROR_TEXT("negative seek value %d"),
                                 (int)offset);
    }
    if (text && whence != 0 && offset != 0) {
        kt_raise_msg(&kt_type_OSError, KT_ERROR_TEXT("Can't do nonzero cur-relative seeks"));
    }
    return kt_stream_seek_obj.fun.var(n_args, args);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(stringio_seek_obj, 2, 3, stringio_seek);

kt_obj_t stringio_writelines(kt_obj_t self, kt_obj_t lines) {
    open_stream(self);
    return kt_stream_writelines_obj.fun._2(self, lines);
}
KT_DEFINE_CONST_FUN_OBJ_2(stringio_writelines_obj, stringio_writelines);

// readlines(hint): BytesIO stops once the lines reach hint, StringIO once they pass it, as
// CPython's do.
kt_obj_t stringio_readlines(size_t n_args, const kt_obj_t *args) {
    kt_int_t hint = n_args > 1 && args[1] != kt_const_none ? kt_obj_get_int(args[1]) : -1;
    bool text = kt_get_stream(args[0])->is_text;
    return kt_stream_readlines(args[0], text || hint <= 0 ? hint : hint - 1);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(stringio_readlines_obj, 1, 2, stringio_readlines);

kt_obj_t stringio_getvalue(kt_obj_t self) {
    kt_obj_stringio_t *s = open_stream(self);
    if (s->base.type == &kt_type_stringio) {
        return kt_obj_new_str(s->vstr->buf, s->vstr->len);
    }
    return kt_obj_new_bytes((const uint8_t *)s->vstr->buf, s->vstr->len);
}
KT_DEFINE_CONST_FUN_OBJ_1(stringio_getvalue_obj, stringio_getvalue);

// A memory stream is readable, writable and seekable, and no terminal, while it is open.
kt_obj_t stringio_can(kt_obj_t self) {
    open_stream(self);
    return kt_const_true;
}
KT_DEFINE_CONST_FUN_OBJ_1(stringio_can_obj, stringio_can);

kt_obj_t stringio_isatty(kt_obj_t self) {
    open_stream(self);
    return kt_const_false;
}
KT_DEFINE_CONST_FUN_OBJ_1(stringio_isatty_obj, stringio_isatty);

void stringio_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    if (attr == KT_QSTR_closed) {
        dest[0] = kt_obj_new_bool(stringio(self)->vstr == nullptr);
        return;
    }
    dest[1] = KT_OBJ_SENTINEL;
}
KT_DEFINE_CONST_FUN_OBJ_1(stringio_enter_obj, kt_identity);

KT_CONSTINIT const kt_rom_map_elem_t stringio_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_read), KT_ROM_PTR(&kt_stream_read_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&kt_stream_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_readline), KT_ROM_PTR(&kt_stream_unbuffered_readline_obj)},
    {KT_ROM_QSTR(KT_QSTR_readlines), KT_ROM_PTR(&stringio_readlines_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&stringio_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_writelines), KT_ROM_PTR(&stringio_writelines_obj)},
    {KT_ROM_QSTR(KT_QSTR_truncate), KT_ROM_PTR(&stringio_truncate_obj)},
    {KT_ROM_QSTR(KT_QSTR_seek), KT_ROM_PTR(&stringio_seek_obj)},
    {KT_ROM_QSTR(KT_QSTR_tell), KT_ROM_PTR(&kt_stream_tell_obj)},
    {KT_ROM_QSTR(KT_QSTR_flush), KT_ROM_PTR(&kt_stream_flush_obj)},
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&kt_stream_close_obj)},
    {KT_ROM_QSTR(KT_QSTR_getvalue), KT_ROM_PTR(&stringio_getvalue_obj)},
    {KT_ROM_QSTR(KT_QSTR_readable), KT_ROM_PTR(&stringio_can_obj)},
    {KT_ROM_QSTR(KT_QSTR_writable), KT_ROM_PTR(&stringio_can_obj)},
    {KT_ROM_QSTR(KT_QSTR_seekable), KT_ROM_PTR(&stringio_can_obj)},
    {KT_ROM_QSTR(KT_QSTR_isatty), KT_ROM_PTR(&stringio_isatty_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&stringio_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&kt_stream___exit___obj)},
};
KT_DEFINE_CONST_DICT(stringio_locals_dict, stringio_locals_dict_table);

// Both tables share the same functions, which count in bytes; only the fifth value differs.
constinit const kt_stream_p_t stringio_stream = {0, stringio_read, stringio_write, stringio_ioctl, 1, 0, 0, 0};
constinit const kt_stream_p_t bytesio_stream = {0, stringio_read, stringio_write, stringio_ioctl, 0, 0, 0, 0};

} // namespace

// Both iterate by lines, through the stream line reader as their own iternext (as file objects do).
KT_DEFINE_CONST_OBJ_TYPE(kt_type_stringio, KT_QSTR_StringIO, KT_TYPE_FLAG_ITER_NEXT, make_new, stringio_make_new,
                         print, stringio_print, attr, stringio_attr, iternext, kt_stream_unbuffered_iter, protocol,
                         &stringio_stream, locals_dict, &stringio_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_bytesio, KT_QSTR_BytesIO, KT_TYPE_FLAG_ITER_NEXT, make_new, stringio_make_new,
                         print, stringio_print, attr, stringio_attr, iternext, kt_stream_unbuffered_iter, protocol,
                         &bytesio_stream, locals_dict, &stringio_locals_dict);
