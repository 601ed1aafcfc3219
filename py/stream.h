// The stream protocol of files, the console and serial objects (the core of it: the record and
// writing through it).
#pragma once

#include "py/obj.h"

#define KT_STREAM_FAILED ((kt_uint_t)-1)
#define KT_STREAM_OP_READ (1)
#define KT_STREAM_OP_WRITE (2)
#define KT_STREAM_OP_IOCTL (4)

struct kt_stream_p_t {
    uint16_t name; // 0 for streams
    kt_uint_t (*read)(kt_obj_t obj, void *buf, kt_uint_t size, int *errcode);
    kt_uint_t (*write)(kt_obj_t obj, const void *buf, kt_uint_t size, int *errcode);
    kt_uint_t (*ioctl)(kt_obj_t obj, kt_uint_t request, uintptr_t arg, int *errcode);
    uint8_t is_text : 1;
    uint8_t pyserial_readinto_compatibility : 1;
    uint8_t pyserial_read_compatibility : 1;
    uint8_t pyserial_dont_return_none_compatibility : 1;
};

const kt_stream_p_t *kt_get_stream(kt_obj_t obj);
const kt_stream_p_t *kt_get_stream_raise(kt_obj_t obj, int flags);
// A print sink's write function over a stream object (the object is the sink's data).
void kt_stream_write_adaptor(void *self, const char *buf, size_t len);
// Writes to a stream, or calls the write method of any other object with the text as str.
void kt_object_write_adaptor(void *self, const char *buf, size_t len);
// Flushes a stream, or calls the flush method of any other object.
void kt_object_flush(kt_obj_t obj);
