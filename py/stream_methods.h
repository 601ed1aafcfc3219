// The stream functions native code calls, and the generic method objects that stream classes
// (files, the console, serial ports, in-memory streams) put in their method tables.
#pragma once

#include "py/obj.h"
#include "py/objfun.h"
#include "py/stream.h"

// Control requests of the stream protocol.
#define KT_STREAM_FLUSH (1)
#define KT_STREAM_SEEK (2)
#define KT_STREAM_POLL (3)
#define KT_STREAM_CLOSE (4)
#define KT_STREAM_GET_BUFFER_SIZE (11)

#define KT_STREAM_POLL_RD (0x0001)
#define KT_STREAM_POLL_WR (0x0004)

// The argument of KT_STREAM_SEEK; the stream writes the new position into offset.
struct kt_stream_seek_t {
    kt_int_t offset;
    int whence;
};

// kt_stream_rw flags.
#define KT_STREAM_RW_READ (0)
#define KT_STREAM_RW_WRITE (2)
#define KT_STREAM_RW_ONCE (1)

// Moves up to size bytes, calling the stream until done, at its end or on an error (an
// EAGAIN after some bytes gives a short count); *errcode is 0 on success.
kt_uint_t kt_stream_rw(kt_obj_t stream, void *buf, kt_uint_t size, int *errcode, uint8_t flags);
// A small int count, None on EAGAIN; other errors raise OSError.
kt_obj_t kt_stream_write(kt_obj_t stream, const void *buf, size_t len, uint8_t flags);
kt_int_t kt_stream_seek(kt_obj_t stream, kt_int_t offset, int whence, int *errcode);
void kt_stream_flush(kt_obj_t stream);
void kt_stream_close(kt_obj_t stream);
// Lines to the end, or (hint > 0) until their total length passes hint.
kt_obj_t kt_stream_readlines(kt_obj_t stream, kt_int_t hint);

extern const kt_obj_fun_builtin_var_t kt_stream_read_obj;
extern const kt_obj_fun_builtin_var_t kt_stream_readinto_obj;
extern const kt_obj_fun_builtin_var_t kt_stream_unbuffered_readline_obj;
extern const kt_obj_fun_builtin_var_t kt_stream_unbuffered_readlines_obj;
extern const kt_obj_fun_builtin_fixed_t kt_stream_writelines_obj;
extern const kt_obj_fun_builtin_var_t kt_stream_write_obj;
extern const kt_obj_fun_builtin_var_t kt_stream_seek_obj;
extern const kt_obj_fun_builtin_fixed_t kt_stream_tell_obj;
extern const kt_obj_fun_builtin_fixed_t kt_stream_flush_obj;
extern const kt_obj_fun_builtin_fixed_t kt_stream_close_obj;
extern const kt_obj_fun_builtin_var_t kt_stream___exit___obj;
// The iternext function of stream classes: the next line, KT_OBJ_NULL after the last.
kt_obj_t kt_stream_unbuffered_iter(kt_obj_t self);
