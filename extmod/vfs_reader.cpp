// The byte reader over a file of the virtual file system, through which import and the run
// cycle hand source files to the lexer. It reads in small chunks: the board's heap is small.

#include "extmod/vfs.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/reader.h"
#include "py/runtime.h"
#include "py/stream_methods.h"

namespace {

constexpr uint8_t default_chunk = 25;
constexpr uint8_t smallest_chunk = 9;

struct kt_reader_vfs_t {
    kt_obj_t file;
    uint8_t bufpos;
    uint8_t buflen;
    uint8_t bufsize;
    uint8_t buf[];
};

// Reads the next chunk; false on a read error.
bool fill(kt_reader_vfs_t *reader, int *errcode) {
    const kt_stream_p_t *s = kt_get_stream(reader->file);
    kt_uint_t n = s->read(reader->file, reader->buf, reader->bufsize, errcode);
    reader->bufpos = 0;
    reader->buflen = n == KT_STREAM_FAILED ? 0 : (uint8_t)n;
    return n != KT_STREAM_FAILED;
}

int vfs_readbyte(void *data) {
    kt_reader_vfs_t *reader = (kt_reader_vfs_t *)data;
    if (reader->bufpos >= reader->buflen) {
        if (reader->buflen < reader->bufsize) {
            return KT_READER_EOF; // the last read was short: nothing follows
        }
        kt_event_handle_nowait();
        int errcode = 0;
        if (!fill(reader, &errcode)) {
            // Taking a failed read for the end would compile and run a cut-off program.
            kt_raise_OSError(errcode);
        }
        if (reader->buflen == 0) {
            return KT_READER_EOF;
        }
    }
    return reader->buf[reader->bufpos++];
}

void vfs_close(void *data) {
    kt_reader_vfs_t *reader = (kt_reader_vfs_t *)data;
    const kt_stream_p_t *s = kt_get_stream(reader->file);
    int errcode = 0;
    s->ioctl(reader->file, KT_STREAM_CLOSE, 0, &errcode);
    m_del(uint8_t, reader, sizeof(kt_reader_vfs_t) + reader->bufsize);
}

uint8_t chunk_size(kt_obj_t file) {
    const kt_stream_p_t *s = kt_get_stream(file);
    int errcode = 0;
    kt_uint_t size = s->ioctl(file, KT_STREAM_GET_BUFFER_SIZE, 0, &errcode);
    if (size == KT_STREAM_FAILED || size == 0) {
        return default_chunk;
    }
    return size < smallest_chunk ? smallest_chunk : size > 255 ? 255 : (uint8_t)size;
}

} // namespace

void kt_reader_new_file(kt_reader_t *reader, qstr filename) {
    kt_obj_t args[2] = {kt_obj_new_qstr(filename), KT_ROM_QSTR(KT_QSTR_rb)};
    kt_obj_t file = kt_vfs_open(2, args, nullptr);
    kt_get_stream_raise(file, KT_STREAM_OP_READ | KT_STREAM_OP_IOCTL);
    uint8_t size = chunk_size(file);
    kt_reader_vfs_t *rv = (kt_reader_vfs_t *)m_malloc(sizeof(kt_reader_vfs_t) + size);
    rv->file = file;
    rv->bufsize = size;
    int errcode = 0;
    if (!fill(rv, &errcode)) {
        kt_raise_OSError(errcode);
    }
    reader->data = rv;
    reader->readbyte = vfs_readbyte;
    reader->close = vfs_close;
}
