// The stream protocol core.

#include "py/stream.h"

#include "py/objexcept.h"

// Finds an object's stream record, checks it for the operations a caller needs, and writes whole
// buffers through it.
const kt_stream_p_t *kt_get_stream(kt_obj_t obj) {
    return (const kt_stream_p_t *)kt_proto_get(0, obj);
}

const kt_stream_p_t *kt_get_stream_raise(kt_obj_t obj, int flags) {
    const kt_stream_p_t *s = kt_get_stream(obj);
    // Only the operations named in flags are tested, so a caller must name each callback it is
    // going to use.
    if (s == nullptr || ((flags & KT_STREAM_OP_READ) && s->read == nullptr) ||
        ((flags & KT_STREAM_OP_WRITE) && s->write == nullptr) || ((flags & KT_STREAM_OP_IOCTL) && s->ioctl == nullptr)) {
        kt_raise_msg(&kt_type_OSError, KT_ERROR_TEXT("stream operation not supported"));
    }
    return s;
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
        // Taking 0 bytes ends the loop with the rest unwritten; otherwise a stuck stream would
        // loop here forever.
        if (n == 0) {
            break;
        }
        buf += n;
        len -= n;
    }
}
