// Growable byte buffers.

#include "py/vstr.h"

#include <cstring>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/print.h"

namespace {

// Makes room for n more bytes. Owned buffers grow with at least 17 to 24 bytes of headroom, and
// with a quarter of their size once they are large, so that text built piece by piece (a
// StringIO, the repr of a long list) is not copied once per piece.
void ensure_extra(vstr_t *vstr, size_t n) {
    size_t need = m_size_add(vstr->len, n);
    if (need <= vstr->alloc) {
        return;
    }
    if (vstr->fixed_buf) {
        kt_raise_msg(&kt_type_RuntimeError, nullptr);
    }
    size_t headroom = need / 4 > 16 ? need / 4 : 16;
    size_t alloc = m_size_add(m_size_add(need, headroom) & ~(size_t)7, 8);
    vstr->buf = (char *)m_realloc(vstr->buf, alloc);
    vstr->alloc = alloc;
}

void vstr_print_strn(void *data, const char *str, size_t len) { vstr_add_strn((vstr_t *)data, str, len); }

} // namespace

void vstr_init(vstr_t *vstr, size_t alloc) {
    if (alloc == 0) {
        alloc = 1;
    }
    vstr->alloc = alloc;
    vstr->len = 0;
    vstr->buf = (char *)m_malloc_without_collect(alloc);
    vstr->fixed_buf = false;
}

void vstr_init_len(vstr_t *vstr, size_t len) {
    vstr_init(vstr, m_size_add(len, 1));
    vstr->len = len;
}

// The buffer stays the caller's: vstr_clear does not free it, and needing more than alloc bytes
// raises RuntimeError.
void vstr_init_fixed_buf(vstr_t *vstr, size_t alloc, char *buf) {
    vstr->alloc = alloc;
    vstr->len = 0;
    vstr->buf = buf;
    vstr->fixed_buf = true;
}

// The print object keeps a pointer to vstr, so vstr must outlive its use.
void vstr_init_print(vstr_t *vstr, size_t alloc, kt_print_t *print) {
    vstr_init(vstr, alloc);
    print->data = vstr;
    print->print_strn = vstr_print_strn;
}

vstr_t *vstr_new(size_t alloc) {
    vstr_t *vstr = m_new_obj(vstr_t);
    vstr_init(vstr, alloc);
    return vstr;
}

void vstr_clear(vstr_t *vstr) {
    if (!vstr->fixed_buf) {
        m_free(vstr->buf);
    }
    vstr->buf = nullptr;
}

// Frees the struct as well as the buffer, so it suits objects from vstr_new; use vstr_clear for a
// vstr_t embedded elsewhere or on the stack.
void vstr_free(vstr_t *vstr) {
    if (vstr != nullptr) {
        vstr_clear(vstr);
        m_free(vstr);
    }
}

char *vstr_add_len(vstr_t *vstr, size_t len) {
    ensure_extra(vstr, len);
    char *p = vstr->buf + vstr->len;
    vstr->len += len;
    return p;
}

void vstr_add_byte(vstr_t *vstr, uint8_t b) { *vstr_add_len(vstr, 1) = (char)b; }

// Encodes c as UTF-8 in one to four bytes. For example, 0x20ac takes the three-byte branch and
// becomes e2 82 ac.
void vstr_add_char(vstr_t *vstr, kt_uint_t c) {
    if (c < 0x80) {
        vstr_add_byte(vstr, (uint8_t)c);
    } else if (c < 0x800) {
        char *p = vstr_add_len(vstr, 2);
        p[0] = (char)(0xc0 | (c >> 6));
        p[1] = (char)(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        char *p = vstr_add_len(vstr, 3);
        p[0] = (char)(0xe0 | (c >> 12));
        p[1] = (char)(0x80 | ((c >> 6) & 0x3f));
        p[2] = (char)(0x80 | (c & 0x3f));
    } else {
        char *p = vstr_add_len(vstr, 4);
        p[0] = (char)(0xf0 | (c >> 18));
        p[1] = (char)(0x80 | ((c >> 12) & 0x3f));
        p[2] = (char)(0x80 | ((c >> 6) & 0x3f));
        p[3] = (char)(0x80 | (c & 0x3f));
    }
}

void vstr_add_str(vstr_t *vstr, const char *str) { vstr_add_strn(vstr, str, std::strlen(str)); }

void vstr_add_strn(vstr_t *vstr, const char *str, size_t len) {
    if (len == 0) {
        return;
    }
    char *p = vstr_add_len(vstr, len);
    std::memmove(p, str, len);
}

// The terminator is not counted in len, so the next append overwrites it.
char *vstr_null_terminated_str(vstr_t *vstr) {
    if (vstr->len == vstr->alloc) {
        if (vstr->fixed_buf) {
            kt_raise_msg(&kt_type_RuntimeError, nullptr);
        }
        vstr_extend(vstr, 1);
    }
    vstr->buf[vstr->len] = '\0';
    return vstr->buf;
}

char *vstr_extend(vstr_t *vstr, size_t size) {
    if (vstr->fixed_buf) {
        kt_raise_msg(&kt_type_RuntimeError, nullptr);
    }
    vstr->buf = (char *)m_realloc(vstr->buf, m_size_add(vstr->alloc, size));
    char *p = vstr->buf + vstr->alloc;
    vstr->alloc += size;
    return p;
}

char *vstr_ins_blank_bytes(vstr_t *vstr, size_t byte_pos, size_t byte_len) {
    if (byte_pos > vstr->len) {
        byte_pos = vstr->len;
    }
    ensure_extra(vstr, byte_len);
    // Must run before len changes, since it moves the old tail. Inserting 2 bytes at 1 in "abcd"
    // shifts "bcd" to offset 3; the gap keeps stale bytes until the caller fills it.
    std::memmove(vstr->buf + byte_pos + byte_len, vstr->buf + byte_pos, vstr->len - byte_pos);
    vstr->len += byte_len;
    return vstr->buf + byte_pos;
}

void vstr_cut_tail_bytes(vstr_t *vstr, size_t bytes_to_cut) {
    vstr->len = bytes_to_cut >= vstr->len ? 0 : vstr->len - bytes_to_cut;
}

void vstr_cut_out_bytes(vstr_t *vstr, size_t byte_pos, size_t bytes_to_cut) {
    if (byte_pos >= vstr->len) {
        return;
    }
    // Comparing with the tail length avoids overflow in byte_pos + bytes_to_cut. With len 10 and
    // byte_pos 4, cutting 3 moves bytes 7 to 9 down to 4, while cutting 6 or more just truncates
    // to 4.
    if (bytes_to_cut < vstr->len - byte_pos) {
        std::memmove(vstr->buf + byte_pos, vstr->buf + byte_pos + bytes_to_cut, vstr->len - byte_pos - bytes_to_cut);
        vstr->len -= bytes_to_cut;
    } else {
        vstr->len = byte_pos;
    }
}
