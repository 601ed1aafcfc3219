// A growable byte buffer on the heap, or over a caller's fixed buffer.
#pragma once

#include "py/ktconfig.h"

struct kt_print_t;

struct vstr_t {
    size_t alloc;
    size_t len;
    char *buf;
    bool fixed_buf; // buf belongs to the caller: never reallocated or freed
};

// A fixed buffer on the stack: VSTR_FIXED(v, 64).
#define VSTR_FIXED(vstr, alloc) \
    vstr_t vstr;                \
    char vstr##_buf[(alloc)];   \
    vstr_init_fixed_buf(&vstr, (alloc), vstr##_buf)

void vstr_init(vstr_t *vstr, size_t alloc);
void vstr_init_len(vstr_t *vstr, size_t len);
void vstr_init_fixed_buf(vstr_t *vstr, size_t alloc, char *buf);
void vstr_init_print(vstr_t *vstr, size_t alloc, kt_print_t *print);
vstr_t *vstr_new(size_t alloc);
void vstr_free(vstr_t *vstr);
void vstr_clear(vstr_t *vstr);

inline size_t vstr_len(const vstr_t *vstr) { return vstr->len; }
inline char *vstr_str(const vstr_t *vstr) { return vstr->buf; }
inline void vstr_reset(vstr_t *vstr) { vstr->len = 0; }

char *vstr_add_len(vstr_t *vstr, size_t len);
void vstr_add_byte(vstr_t *vstr, uint8_t b);
void vstr_add_char(vstr_t *vstr, kt_uint_t codepoint);
void vstr_add_str(vstr_t *vstr, const char *str);
void vstr_add_strn(vstr_t *vstr, const char *str, size_t len);
char *vstr_null_terminated_str(vstr_t *vstr);
char *vstr_extend(vstr_t *vstr, size_t size);
char *vstr_ins_blank_bytes(vstr_t *vstr, size_t byte_pos, size_t byte_len);
void vstr_cut_tail_bytes(vstr_t *vstr, size_t bytes_to_cut);
void vstr_cut_out_bytes(vstr_t *vstr, size_t byte_pos, size_t bytes_to_cut);
