// A compact DEFLATE decoder for whole buffers: raw streams, zlib streams (header and Adler-32
// check) and gzip members (header, CRC-32 and length check). It knows nothing of the object
// model: the caller supplies the output buffer's growth, so the same code runs on the
// interpreter heap and in tests.
#pragma once

#include <cstddef>
#include <cstdint>

// Outcome of a decode; the zlib module maps these onto its error numbers and messages.
enum kt_inflate_status_t {
    KT_INFLATE_OK = 0,
    KT_INFLATE_TRUNCATED,        // the input ended inside the stream
    KT_INFLATE_BAD_HEADER,       // zlib or gzip header check failed
    KT_INFLATE_BAD_METHOD,       // compression method is not DEFLATE
    KT_INFLATE_BAD_WINDOW,       // header's window larger than allowed
    KT_INFLATE_NEED_DICT,        // preset dictionary requested
    KT_INFLATE_BAD_BLOCK_TYPE,   // block type 3
    KT_INFLATE_BAD_STORED_LEN,   // stored block length and its complement disagree
    KT_INFLATE_BAD_CODE_LENGTHS, // code-length code or code lengths do not form a valid code
    KT_INFLATE_BAD_CODE,         // an invalid literal/length or distance symbol
    KT_INFLATE_BAD_DISTANCE,     // distance reaches before the start of the output
    KT_INFLATE_BAD_CHECK,        // Adler-32 or CRC-32 mismatch
    KT_INFLATE_BAD_LENGTH,       // gzip length field mismatch
    KT_INFLATE_TOO_LARGE,        // output would pass the caller's limit
    KT_INFLATE_NO_MEMORY,        // the grow function refused
};

enum kt_inflate_format_t {
    KT_INFLATE_RAW,
    KT_INFLATE_ZLIB,
    KT_INFLATE_GZIP,
    KT_INFLATE_AUTO, // zlib or gzip, from the first bytes
};

// The output buffer. grow must make room for at least min_alloc bytes (keeping the first len)
// and return the new buffer, or null to stop the decode (it may also not return: the
// interpreter's allocator raises).
struct kt_inflate_out_t {
    uint8_t *buf;
    size_t len;
    size_t alloc;
    size_t limit; // most bytes of output accepted; SIZE_MAX for no limit
    uint8_t *(*grow)(kt_inflate_out_t *out, size_t min_alloc);
    void *ctx;
};

struct kt_inflate_result_t {
    kt_inflate_status_t status;
    size_t in_used; // bytes of input the stream (with header and trailer) took
};

// window_bits (8..15) bounds the window a zlib header may declare; pass 15 to accept any.
kt_inflate_result_t kt_inflate(const uint8_t *in, size_t in_len, kt_inflate_format_t format, int window_bits,
                               kt_inflate_out_t *out);

uint32_t kt_adler32(uint32_t adler, const uint8_t *data, size_t len);
