// In-memory streams: io.StringIO (text) and io.BytesIO (binary). An initial str or bytes is
// borrowed until the first write copies it.
#pragma once

#include "py/obj.h"

struct vstr_t;

struct kt_obj_stringio_t {
    kt_obj_base_t base;
    vstr_t *vstr;     // the contents; null once closed
    kt_uint_t pos;    // in bytes
    kt_obj_t ref_obj; // the str or bytes whose data the contents borrow, else KT_OBJ_NULL
};

extern const kt_obj_type_t kt_type_stringio;
extern const kt_obj_type_t kt_type_bytesio;
