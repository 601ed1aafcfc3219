// The stream protocol core.

#include "py/stream.h"
#include "py/stream_methods.h"

#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/runtime.h"

// Finds an object's stream record and writes or flushes through it. Built-in streams go straight
// to the functions in the record, while instances of program classes and objects without the
// operation go through their write or flush method, looked up by name.
const kt_stream_p_t *kt_get_stream(kt_obj_t obj) {
    return (const kt_stream_p_t *)kt_proto_get(0, obj);
}

const kt_stream_p_t *kt_get_stream_raise(kt_obj_t obj, int flags) {
    const kt_stream_p_t *s = kt_get_stream(obj);
    if (s == nullptr || ((flags & KT_STREAM_OP_READ) && s->read == nullptr) ||
        ((flags & KT_STREAM_OP_WRITE) && s->write == nullptr) || ((flags & KT_STREAM_OP_IOCTL) && s->ioctl == nullptr)) {
        kt_raise_msg(&kt_type_OSError, KT_ERROR_TEXT("stream operation not supported"));
    }
    return s;
}

// Text for a stream object, or for any object through its write method (a program's own
// file-like class, a StringIO subclass that overrides write).
void kt_object_write_adaptor(void *self, const char *buf, size_t len) {
    kt_obj_t obj = KT_OBJ_FROM_PTR(self);
    const kt_stream_p_t *s = kt_get_stream(obj);
    // A subclass can have a usable stream record and still override write, so the type is tested
    // too; otherwise its override would be bypassed.
    if (s != nullptr && s->write != nullptr && !kt_obj_is_instance_type(kt_obj_get_type(obj))) {
        kt_stream_write_adaptor(self, buf, len);
        return;
    }
    // kt_load_method fills the first two slots and the text goes in the third, as the single
    // argument.
    kt_obj_t method[3];
    kt_load_method(obj, KT_QSTR_write, method);
    method[2] = kt_obj_new_str(buf, len);
    kt_call_method_n_kw(1, 0, method);
}

void kt_object_flush(kt_obj_t obj) {
    const kt_stream_p_t *s = kt_get_stream(obj);
    if (s != nullptr && s->ioctl != nullptr && !kt_obj_is_instance_type(kt_obj_get_type(obj))) {
        kt_stream_flush(obj);
        return;
    }
    kt_obj_t method[2];
    kt_load_method(obj, KT_QSTR_flush, method);
    kt_call_method_n_kw(0, 0, method);
}

void kt_stream_write_adaptor(void *self, const char *buf, size_t len) {
    kt_obj_t obj = KT_OBJ_FROM_PTR(self);
    const kt_stream_p_t *s = kt_get_stream_raise(obj, KT_STREAM_OP_WRITE);
    while (len > 0) {
        int err = 0;
        kt_uint_t n = s->write(obj, buf, (kt_uint_t)len, &err);
        if (n == KT_STREAM_FAILED) {
            kt_raise_OSError(err);
        }
        // A write that accepts nothing ends the loop, which would otherwise spin forever; the rest
        // stays unwritten.
        if (n == 0) {
            break;
        }
        buf += n;
        len -= n;
    }
}
