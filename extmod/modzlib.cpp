// The zlib module: decompress (zlib, gzip and raw DEFLATE streams, chosen by wbits as in
// CPython), crc32 and adler32.

#include "extmod/crc32.h"
#include "extmod/inflate.h"
#include "extmod/module_exception.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/vstr.h"

extern const kt_obj_module_t zlib_module;

// Both raise_status and format_of_wbits raise this type, and the module table exports the same
// object, so "except zlib.error" catches a damaged stream as well as a bad wbits.
KT_DEFINE_MODULE_EXCEPTION(kt_type_zlib_error, KT_QSTR_error, kt_type_Exception);

namespace {

// Growth callback for the inflater; ctx is the vstr owned by zlib_decompress. Reallocation may
// move the block, so the new address is stored in the vstr and also returned for the inflater to
// go on with. The vstr's len is left alone, because the output is counted in out->len until the
// end.
uint8_t *grow_vstr(kt_inflate_out_t *out, size_t min_alloc) {
    vstr_t *vstr = (vstr_t *)out->ctx;
    vstr->buf = (char *)m_realloc(vstr->buf, min_alloc);
    vstr->alloc = min_alloc;
    return (uint8_t *)vstr->buf;
}

// Does not return. Call it only with a failure status: KT_INFLATE_OK has no case and would be
// reported as a failed allocation.
KT_NORETURN void raise_status(kt_inflate_status_t status) {
    const compressed_string *msg;
    switch (status) {
        case KT_INFLATE_TRUNCATED:
            msg = KT_ERROR_TEXT("Error -5 while decompressing data: incomplete or truncated stream");
            break;
        case KT_INFLATE_BAD_HEADER:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: incorrect header check");
            break;
        case KT_INFLATE_BAD_METHOD:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: unknown compression method");
            break;
        case KT_INFLATE_BAD_WINDOW:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: invalid window size");
            break;
        case KT_INFLATE_NEED_DICT:
            msg = KT_ERROR_TEXT("Error 2 while decompressing data: preset dictionary not supported");
            break;
        case KT_INFLATE_BAD_BLOCK_TYPE:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: invalid block type");
            break;
        case KT_INFLATE_BAD_STORED_LEN:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: invalid stored block lengths");
            break;
        case KT_INFLATE_BAD_CODE_LENGTHS:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: invalid code lengths set");
            break;
        case KT_INFLATE_BAD_CODE:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: invalid literal/length or distance code");
            break;
        case KT_INFLATE_BAD_DISTANCE:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: invalid distance too far back");
            break;
        case KT_INFLATE_BAD_CHECK:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: incorrect data check");
            break;
        case KT_INFLATE_BAD_LENGTH:
            msg = KT_ERROR_TEXT("Error -3 while decompressing data: incorrect length check");
            break;
        // A status without its own message is treated as running out of memory, not as zlib.error.
        // msg has no value on this path, so the call must not come back.
        default:
            m_malloc_fail(SIZE_MAX);
    }
    kt_raise_msg(&kt_type_zlib_error, msg);
}

// wbits as CPython reads it: 8..15 zlib (0: the header's window), -8..-15 raw, 16+ gzip,
// 32+ either.
kt_inflate_format_t format_of_wbits(kt_int_t wbits, int *window_bits) {
    *window_bits = 15;
    // The window limit stays at the 15 set above.
    if (wbits == 0) {
        return KT_INFLATE_ZLIB;
    }
    if (wbits >= 8 && wbits <= 15) {
        *window_bits = (int)wbits;
        return KT_INFLATE_ZLIB;
    }
    // Raw streams keep 15 too, whatever size was asked for: -9 and -15 give the same result.
    if (wbits >= -15 && wbits <= -8) {
        return KT_INFLATE_RAW;
    }
    // This is 16 plus a window size of 8 to 15. The size is not passed on, and 16 to 23 are
    // refused below.
    if (wbits >= 24 && wbits <= 31) {
        return KT_INFLATE_GZIP;
    }
    // This is 32 plus the window size, so 47 gives 15 and 40 gives 8.
    if (wbits >= 40 && wbits <= 47) {
        *window_bits = (int)(wbits - 32);
        return KT_INFLATE_AUTO;
    }
    // Reached by every value between or beyond the ranges above, such as 7, -7, 16, 32 or 48.
    kt_raise_msg(&kt_type_zlib_error,
                 KT_ERROR_TEXT("Error -2 while preparing to decompress data: inconsistent stream state"));
}

// Inflates straight into a vstr that is then turned into the bytes result. All arguments are
// checked before the output buffer is allocated.
kt_obj_t zlib_decompress(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_data, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_wbits, KT_ARG_INT, {.u_int = 15}},
        {KT_QSTR_bufsize, KT_ARG_INT, {.u_int = 16384}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_buffer_info_t in;
    kt_get_buffer_raise(vals[0].u_obj, &in, KT_BUFFER_READ);
    int window_bits;
    kt_inflate_format_t format = format_of_wbits(vals[1].u_int, &window_bits);
    // Has to precede the conversion to size_t below, which would turn -1 into a huge size.
    if (vals[2].u_int < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("bufsize must be non-negative"));
    }
    // Start near the expected size (no larger than a few times the input, so a small stream
    // does not take bufsize of the board's heap); the buffer doubles as needed.
    size_t first = (size_t)vals[2].u_int;
    // Dividing avoids an overflow: once first / 4 exceeds the input length, multiplying that
    // length by 4 stays below first. With bufsize 16384, 100 input bytes give 4096 > 100 and a
    // start of 400, while 5000 bytes keep 16384.
    if (first / 4 > in.len) {
        first = in.len * 4;
    }
    // Empty input or bufsize=0 arrives here as 0, a size that doubling could not increase.
    if (first < 64) {
        first = 64;
    }
    vstr_t vstr;
    vstr_init(&vstr, first);
    // The vstr's address goes in as the context that grow_vstr casts back, so the vstr has to stay
    // alive and in place during the kt_inflate call.
    kt_inflate_out_t out = {(uint8_t *)vstr.buf, 0, vstr.alloc, SIZE_MAX - 1, grow_vstr, &vstr};
    kt_inflate_result_t result = kt_inflate((const uint8_t *)in.buf, in.len, format, window_bits, &out);
    // On failure the exception replaces the result; output produced so far is not handed to the
    // caller.
    if (result.status != KT_INFLATE_OK) {
        raise_status(result.status);
    }
    // The inflater kept its position in out, so the vstr learns the final length here. Without
    // this step the bytes object would not get the length of the data written.
    vstr.buf = (char *)out.buf;
    vstr.alloc = out.alloc;
    vstr.len = out.len;
    return kt_obj_new_bytes_from_vstr(&vstr);
}
KT_DEFINE_CONST_FUN_OBJ_KW(zlib_decompress_obj, 1, zlib_decompress);

// The running value of a checksum argument: any int, taken modulo 2**32.
uint32_t checksum_start(size_t n_args, const kt_obj_t *args, uint32_t initial) {
    // Truncation wraps instead of raising: -1 becomes 4294967295 and 2**32 + 5 becomes 5.
    return n_args > 1 ? (uint32_t)kt_obj_get_int_truncated(args[1]) : initial;
}

// Starts from 0 unless a running value is given; passing the previous result continues the
// checksum over the next piece. The unsigned conversion keeps results with the top bit set
// positive.
kt_obj_t zlib_crc32(size_t n_args, const kt_obj_t *args) {
    kt_buffer_info_t data;
    kt_get_buffer_raise(args[0], &data, KT_BUFFER_READ);
    return kt_obj_new_int_from_uint(kt_crc32(checksum_start(n_args, args, 0), (const uint8_t *)data.buf, data.len));
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(zlib_crc32_obj, 1, 2, zlib_crc32);

// The starting value is 1, as Adler-32 defines it, so leaving out the second argument is not the
// same as passing 0.
kt_obj_t zlib_adler32(size_t n_args, const kt_obj_t *args) {
    kt_buffer_info_t data;
    kt_get_buffer_raise(args[0], &data, KT_BUFFER_READ);
    return kt_obj_new_int_from_uint(kt_adler32(checksum_start(n_args, args, 1), (const uint8_t *)data.buf, data.len));
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(zlib_adler32_obj, 1, 2, zlib_adler32);

// MAX_WBITS matches the default wbits of decompress and the largest window format_of_wbits
// accepts; keep the three in step.
KT_CONSTINIT const kt_rom_map_elem_t zlib_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_zlib)},
    {KT_ROM_QSTR(KT_QSTR_decompress), KT_ROM_PTR(&zlib_decompress_obj)},
    {KT_ROM_QSTR(KT_QSTR_crc32), KT_ROM_PTR(&zlib_crc32_obj)},
    {KT_ROM_QSTR(KT_QSTR_adler32), KT_ROM_PTR(&zlib_adler32_obj)},
    {KT_ROM_QSTR(KT_QSTR_error), KT_ROM_PTR(&kt_type_zlib_error)},
    {KT_ROM_QSTR(KT_QSTR_MAX_WBITS), KT_ROM_INT(15)},
};
KT_DEFINE_CONST_DICT(zlib_module_globals, zlib_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(zlib_module, zlib_module_globals);
KT_REGISTER_MODULE(KT_QSTR_zlib, zlib_module);
