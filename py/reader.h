// Byte sources for the lexer: a read function over opaque data, so files, strings in memory
// and the prompt's input all feed the same lexer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "py/qstr.h"

// End of input from a readbyte function.
#define KT_READER_EOF (-1)

struct kt_reader_t {
    void *data;
    int (*readbyte)(void *data); // next byte 0..255, or KT_READER_EOF
    void (*close)(void *data);
};

// The data of a reader over a byte buffer.
struct kt_reader_mem_t {
    size_t free_len; // bytes to give back to the heap on close; 0 or KT_READER_MEM_ROM: none
    const uint8_t *beg;
    const uint8_t *cur;
    const uint8_t *end;
};
// free_len of a buffer in read-only memory (never freed).
#define KT_READER_MEM_ROM ((size_t)-1)

void kt_reader_new_mem(kt_reader_t *reader, const uint8_t *buf, size_t len, size_t free_len);
// For a memory reader: the text of a line (numbered from 1, without its line end). False for
// other readers or a line beyond the text.
bool kt_reader_mem_line(const kt_reader_t *reader, size_t line, const uint8_t **start, size_t *len);

// A reader over a file; raises OSError when the file cannot be opened.
void kt_reader_new_file(kt_reader_t *reader, qstr filename);
