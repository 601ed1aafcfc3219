// The memory reader.
#include "py/reader.h"

#include "py/misc.h"

// Serves bytes from a memory buffer by moving a cursor from its start to its end. The state is a
// heap object that close releases, so nothing may be read after closing.
static int mem_readbyte(void *data) {
    kt_reader_mem_t *r = (kt_reader_mem_t *)data;
    // At the end the cursor stays put, so repeated calls keep returning the end marker.
    if (r->cur < r->end) {
        return *r->cur++;
    }
    return KT_READER_EOF;
}

static void mem_close(void *data) {
    kt_reader_mem_t *r = (kt_reader_mem_t *)data;
    if (r->free_len != 0 && r->free_len != KT_READER_MEM_ROM) {
        m_del(uint8_t, (void *)r->beg, r->free_len);
    }
    m_free(r);
}

void kt_reader_new_mem(kt_reader_t *reader, const uint8_t *buf, size_t len, size_t free_len) {
    kt_reader_mem_t *r = m_new_obj(kt_reader_mem_t);
    r->free_len = free_len;
    r->beg = buf;
    r->cur = buf;
    r->end = buf + len;
    reader->data = r;
    reader->readbyte = mem_readbyte;
    reader->close = mem_close;
}
