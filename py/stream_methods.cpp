// The generic stream methods over the stream protocol.

#include "py/stream_methods.h"

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/vstr.h"

// Implements the Python-level stream methods over the read, write and ioctl functions of a stream
// record. Reads gather bytes in a vstr, which result_of turns into str or bytes. Sized reads and
// writes share kt_stream_rw, which repeats partial transfers and reports failure through errcode,
// so its callers test that and not the count. Seek, flush and close pass through control as ioctl
// requests. When a read or write would block before a byte has moved, the method gives None; other
// errors raise OSError.
#define KT_EAGAIN (11)
#define KT_EINVAL (22)

namespace {

// Gives the bytes of vstr as str (checked UTF-8) for text streams, bytes otherwise.
kt_obj_t result_of(const kt_stream_p_t *s, vstr_t *vstr) {
    return s->is_text ? kt_obj_new_str_from_vstr(vstr) : kt_obj_new_bytes_from_vstr(vstr);
}

// Reads until the stream reports its end. At the top of the loop p points just past the bytes
// received and want is the room left in the current step, so a read of 100 leaves 156 to ask for.
// vstr.len counts received bytes, not reserved ones.
kt_obj_t read_all(kt_obj_t stream, const kt_stream_p_t *s) {
    const size_t step = 256;
    vstr_t vstr;
    vstr_init(&vstr, step);
    size_t want = step;
    char *p = vstr.buf;
    while (true) {
        int err = 0;
        kt_uint_t n = s->read(stream, p, (kt_uint_t)want, &err);
        if (n == KT_STREAM_FAILED) {
            if (err == KT_EAGAIN) {
                // Bytes already received are returned as a short result rather than lost; None is
                // for the case where nothing came.
                if (vstr.len == 0) {
                    return kt_const_none;
                }
                break;
            }
            kt_raise_OSError(err);
        }
        if (n == 0) {
            break;
        }
        vstr.len += n;
        if (n < want) {
            p += n;
            want -= n;
        } else {
            // The buffer is full here and may move when it grows, so p must be taken again.
            p = vstr_extend(&vstr, step);
            want = step;
        }
    }
    return result_of(s, &vstr);
}

// Bytes a run of UTF-8 text still needs to finish its last character (0 when complete), and
// the characters it holds.
size_t count_characters(const uint8_t *p, size_t len, size_t *missing) {
    size_t chars = 0;
    *missing = 0;
    for (size_t i = 0; i < len;) {
        uint8_t c = p[i];
        // The lead byte gives the length of the sequence. A byte that cannot start a character is
        // taken as a run of 5.
        size_t seq = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 5;
        if (c >= 0x80 && (c & 0xc0) == 0x80) {
            seq = 5;
        }
        // A cut-off character is still counted below. For the bytes 61 e2 82, i is 1 and seq is 3,
        // so missing becomes 1 and the result is 2 characters.
        if (i + seq > len) {
            *missing = i + seq - len;
        }
        chars++;
        i += seq;
    }
    return chars;
}

// Reads n_chars characters without taking bytes beyond them, since the stream has no way here to
// take bytes back. A character needs at least one byte, so asking for one byte per character still
// to come, plus those missing from the last one, cannot overshoot.
kt_obj_t read_text_chars(kt_obj_t stream, const kt_stream_p_t *s, size_t n_chars) {
    vstr_t vstr;
    vstr_init(&vstr, n_chars);
    size_t chars = 0, missing = 0;
    while (chars < n_chars || missing > 0) {
        // For 3 characters the first request is 3 bytes. If they are 61 e2 82, that makes 2
        // characters with 1 byte missing, so the next request is 1 + 1 = 2.
        size_t ask = missing + (n_chars > chars ? n_chars - chars : 0);
        char *p = vstr_add_len(&vstr, ask);
        int err = 0;
        kt_uint_t got = kt_stream_rw(stream, p, (kt_uint_t)ask, &err, KT_STREAM_RW_READ | KT_STREAM_RW_ONCE);
        if (err != 0) {
            // vstr_add_len has already counted the requested bytes in len, so they are taken off
            // again before the data is used.
            vstr.len -= ask;
            if (err == KT_EAGAIN) {
                if (vstr.len == 0) {
                    return kt_const_none;
                }
                break;
            }
            kt_raise_OSError(err);
        }
        // Keeps just the bytes that arrived, so the recount below does not look at unfilled space.
        vstr.len -= ask - got;
        if (got == 0) {
            break;
        }
        chars = count_characters((const uint8_t *)vstr.buf, vstr.len, &missing);
    }
    return result_of(s, &vstr);
}

kt_obj_t stream_read(size_t n_args, const kt_obj_t *args) {
    const kt_stream_p_t *s = kt_get_stream_raise(args[0], KT_STREAM_OP_READ);
    // An absent size, None and a negative number all mean reading to the end.
    kt_int_t n = n_args > 1 && args[1] != kt_const_none ? kt_obj_get_int(args[1]) : -1;
    if (n < 0) {
        return read_all(args[0], s);
    }
    if (s->is_text) {
        return read_text_chars(args[0], s, (size_t)n);
    }
    vstr_t vstr;
    vstr_init_len(&vstr, (size_t)n);
    int err = 0;
    // Without KT_STREAM_RW_ONCE this repeats short reads until n bytes, the end of the stream or
    // an error.
    kt_uint_t got = kt_stream_rw(args[0], vstr.buf, (kt_uint_t)n, &err, KT_STREAM_RW_READ);
    if (err != 0) {
        if (err == KT_EAGAIN) {
            return kt_const_none;
        }
        kt_raise_OSError(err);
    }
    vstr.len = got;
    return result_of(s, &vstr);
}

kt_obj_t stream_readinto(size_t n_args, const kt_obj_t *args) {
    kt_get_stream_raise(args[0], KT_STREAM_OP_READ);
    kt_buffer_info_t info;
    kt_get_buffer_raise(args[1], &info, KT_BUFFER_WRITE);
    size_t len = info.len;
    if (n_args > 2) {
        kt_int_t n = kt_obj_get_int(args[2]);
        // The size can lower the length but not raise it: for a 10-byte buffer, 4 gives 4, while
        // 20 and -1 both give 10.
        if (n >= 0 && (size_t)n < len) {
            len = (size_t)n;
        }
    }
    int err = 0;
    kt_uint_t got = kt_stream_rw(args[0], info.buf, (kt_uint_t)len, &err, KT_STREAM_RW_READ);
    if (err != 0) {
        if (err == KT_EAGAIN) {
            return kt_const_none;
        }
        kt_raise_OSError(err);
    }
    return kt_obj_new_int_from_uint(got);
}

kt_obj_t stream_readline(size_t n_args, const kt_obj_t *args) {
    const kt_stream_p_t *s = kt_get_stream_raise(args[0], KT_STREAM_OP_READ);
    kt_int_t limit = n_args > 1 && args[1] != kt_const_none ? kt_obj_get_int(args[1]) : -1;
    vstr_t vstr;
    vstr_init(&vstr, 16);
    // The limit counts bytes, also for text streams. A limit of 0 gives an empty result without
    // touching the stream.
    while (limit < 0 || vstr.len < (size_t)limit) {
        char *p = vstr_add_len(&vstr, 1);
        int err = 0;
        // One byte at a time, so nothing after the newline is consumed and the next read starts on
        // the following line.
        kt_uint_t got = s->read(args[0], p, 1, &err);
        if (got == KT_STREAM_FAILED) {
            vstr.len--;
            if (err == KT_EAGAIN) {
                if (vstr.len == 0) {
                    return kt_const_none;
                }
                break;
            }
            kt_raise_OSError(err);
        }
        if (got == 0) {
            // Gives back the byte reserved for a read that delivered nothing.
            vstr.len--;
            break;
        }
        // The newline stays in the result, which lets a caller tell a blank line from the end of
        // the stream.
        if (*p == '\n') {
            break;
        }
    }
    return result_of(s, &vstr);
}

kt_obj_t stream_readlines(size_t n_args, const kt_obj_t *args) {
    return kt_stream_readlines(args[0], n_args > 1 && args[1] != kt_const_none ? kt_obj_get_int(args[1]) : -1);
}

// writelines(lines): each through the object's own write, so its checks apply.
kt_obj_t stream_writelines(kt_obj_t self, kt_obj_t lines) {
    kt_obj_t write[3];
    // Looked up once for the whole run; the loop just replaces the argument slot.
    kt_load_method(self, KT_QSTR_write, write);
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(lines, &buf), line;
    while ((line = kt_iternext(iter)) != KT_OBJ_NULL) {
        write[2] = line;
        kt_call_method_n_kw(1, 0, write);
    }
    return kt_const_none;
}

kt_obj_t stream_write_method(size_t n_args, const kt_obj_t *args) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(args[1], &info, KT_BUFFER_READ);
    size_t len = info.len;
    const uint8_t *data = (const uint8_t *)info.buf;
    size_t off = 0;
    size_t max = (size_t)-1;
    // n_args includes the stream itself: three means write(data, n) and four means write(data,
    // off, n). Negative values count as 0.
    if (n_args == 3) {
        kt_int_t n = kt_obj_get_int(args[2]);
        max = n < 0 ? 0 : (size_t)n;
    } else if (n_args == 4) {
        kt_int_t o = kt_obj_get_int(args[2]);
        off = o < 0 ? 0 : (size_t)o;
        if (off > len) {
            off = len;
        }
        kt_int_t n = kt_obj_get_int(args[3]);
        max = n < 0 ? 0 : (size_t)n;
    }
    // The subtraction cannot wrap because off was capped at len. With len 10, off 7 and a size of
    // 5, 3 bytes are written.
    size_t count = len - off < max ? len - off : max;
    return kt_stream_write(args[0], data + off, count, KT_STREAM_RW_WRITE);
}

kt_obj_t stream_seek_method(size_t n_args, const kt_obj_t *args) {
    kt_int_t offset = kt_obj_get_int(args[1]);
    int whence = n_args > 2 ? (int)kt_obj_get_int(args[2]) : 0;
    // An absolute position cannot be negative; relative seeks may go backwards and are left to the
    // stream.
    if (whence == 0 && offset < 0) {
        kt_raise_OSError(KT_EINVAL);
    }
    int err = 0;
    kt_int_t pos = kt_stream_seek(args[0], offset, whence, &err);
    if (pos == (kt_int_t)KT_STREAM_FAILED) {
        kt_raise_OSError(err);
    }
    return kt_obj_new_int_from_uint((kt_uint_t)pos);
}

kt_obj_t stream_tell(kt_obj_t self) {
    // A seek by 0 from the current position (whence 1) moves nothing and returns where the stream
    // stands.
    kt_obj_t args[3] = {self, kt_obj_new_small_int(0), kt_obj_new_small_int(1)};
    return stream_seek_method(3, args);
}

kt_obj_t stream_flush_method(kt_obj_t self) {
    kt_stream_flush(self);
    return kt_const_none;
}

kt_obj_t stream_close_method(kt_obj_t self) {
    kt_stream_close(self);
    return kt_const_none;
}

// The three exception arguments are ignored. The None returned is false, so an exception from the
// with block carries on.
kt_obj_t stream_exit(size_t n_args, const kt_obj_t *args) { return stream_close_method(args[0]); }

// A stream without ioctl raises OSError here; a request that fails comes back as KT_STREAM_FAILED
// with err set.
kt_uint_t control(kt_obj_t stream, kt_uint_t request, uintptr_t arg, int *err) {
    const kt_stream_p_t *s = kt_get_stream_raise(stream, KT_STREAM_OP_IOCTL);
    return s->ioctl(stream, request, arg, err);
}

} // namespace

kt_obj_t kt_stream_readlines(kt_obj_t self, kt_int_t hint) {
    kt_obj_t lines = kt_obj_new_list(0, nullptr);
    size_t total = 0;
    while (true) {
        kt_obj_t line = kt_stream_unbuffered_iter(self);
        if (line == KT_OBJ_NULL) {
            return lines;
        }
        kt_obj_list_append(lines, line);
        total += (size_t)kt_obj_get_int(kt_obj_len(line));
        // The line that passes the hint is kept: with a hint of 10 and lines of length 6, the
        // total goes 6, 12 and two lines are returned. A hint of 0 or less sets no limit.
        if (hint > 0 && total > (size_t)hint) {
            return lines;
        }
    }
}

// The caller must have checked that the stream supports the direction used, as the function
// pointer is called without a test. The return value is the number of bytes moved, even when
// errcode reports a failure.
kt_uint_t kt_stream_rw(kt_obj_t stream, void *buf, kt_uint_t size, int *errcode, uint8_t flags) {
    const kt_stream_p_t *s = kt_get_stream(stream);
    uint8_t *p = (uint8_t *)buf;
    kt_uint_t done = 0;
    *errcode = 0;
    while (done < size) {
        kt_uint_t n = (flags & KT_STREAM_RW_WRITE) ? s->write(stream, p + done, size - done, errcode)
                                                   : s->read(stream, p + done, size - done, errcode);
        if (n == KT_STREAM_FAILED) {
            // Would-block after some progress counts as a short success: 4 bytes and then
            // KT_EAGAIN return 4 with errcode 0. Other errors keep their code even if bytes were
            // moved.
            if (*errcode == KT_EAGAIN && done > 0) {
                *errcode = 0;
            }
            return done;
        }
        if (n == 0) {
            return done;
        }
        done += n;
        if (flags & KT_STREAM_RW_ONCE) {
            return done;
        }
    }
    return done;
}

kt_obj_t kt_stream_write(kt_obj_t stream, const void *buf, size_t len, uint8_t flags) {
    kt_get_stream_raise(stream, KT_STREAM_OP_WRITE);
    int err = 0;
    // The cast drops const because reads share this parameter; with the write flag set, the buffer
    // is passed on to write, which takes it as const.
    kt_uint_t n = kt_stream_rw(stream, (void *)buf, (kt_uint_t)len, &err, flags | KT_STREAM_RW_WRITE);
    if (err != 0) {
        if (err == KT_EAGAIN) {
            return kt_const_none;
        }
        kt_raise_OSError(err);
    }
    return kt_obj_new_int_from_uint(n);
}

kt_int_t kt_stream_seek(kt_obj_t stream, kt_int_t offset, int whence, int *errcode) {
    // Carries the request in and the answer out: the stream is given its address, and offset is
    // read back as the new position.
    kt_stream_seek_t seek = {offset, whence};
    if (control(stream, KT_STREAM_SEEK, (uintptr_t)&seek, errcode) == KT_STREAM_FAILED) {
        return (kt_int_t)KT_STREAM_FAILED;
    }
    return seek.offset;
}

void kt_stream_flush(kt_obj_t stream) {
    int err = 0;
    if (control(stream, KT_STREAM_FLUSH, 0, &err) == KT_STREAM_FAILED) {
        kt_raise_OSError(err);
    }
}

void kt_stream_close(kt_obj_t stream) {
    int err = 0;
    if (control(stream, KT_STREAM_CLOSE, 0, &err) == KT_STREAM_FAILED) {
        kt_raise_OSError(err);
    }
}

kt_obj_t kt_stream_unbuffered_iter(kt_obj_t self) {
    kt_obj_t args[1] = {self};
    kt_obj_t line = stream_readline(1, args);
    size_t len = 0;
    // None, from a read that would block, ends the iteration just as an empty line does. A blank
    // line still holds its newline, so its length is 1 and it is returned.
    if (line != kt_const_none) {
        kt_obj_str_get_data(line, &len);
    }
    return len == 0 ? KT_OBJ_NULL : line;
}

// The argument bounds here and below include the stream itself, so 1 to 2 means one optional
// argument.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream_read_obj, 1, 2, stream_read);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream_readinto_obj, 2, 3, stream_readinto);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream_unbuffered_readline_obj, 1, 2, stream_readline);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream_unbuffered_readlines_obj, 1, 2, stream_readlines);
KT_DEFINE_CONST_FUN_OBJ_2(kt_stream_writelines_obj, stream_writelines);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream_write_obj, 2, 4, stream_write_method);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream_seek_obj, 2, 3, stream_seek_method);
KT_DEFINE_CONST_FUN_OBJ_1(kt_stream_tell_obj, stream_tell);
KT_DEFINE_CONST_FUN_OBJ_1(kt_stream_flush_obj, stream_flush_method);
KT_DEFINE_CONST_FUN_OBJ_1(kt_stream_close_obj, stream_close_method);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_stream___exit___obj, 4, 4, stream_exit);
