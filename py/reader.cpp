// The memory reader.
#include "py/reader.h"

#include "py/misc.h"

// At the end cur stays put, so each further call gives KT_READER_EOF again. Bytes are unsigned: a
// 0xFF byte comes back as 255 and cannot be taken for the -1 of the end.
static int mem_readbyte(void *data) {
    kt_reader_mem_t *r = (kt_reader_mem_t *)data;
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

bool kt_reader_mem_line(const kt_reader_t *reader, size_t line, const uint8_t **start, size_t *len) {
    if (reader->readbyte != mem_readbyte || line == 0) {
        return false;
    }
    const kt_reader_mem_t *r = (const kt_reader_mem_t *)reader->data;
    const uint8_t *p = r->beg;
    for (size_t n = 1; n < line; ++n) {
        while (p < r->end && *p != '\n') {
            ++p;
        }
        if (p == r->end) {
            return false;
        }
        ++p;
    }
    const uint8_t *e = p;
    while (e < r->end && *e != '\n') {
        ++e;
    }
    *start = p;
    *len = (size_t)(e - p);
    return true;
}
