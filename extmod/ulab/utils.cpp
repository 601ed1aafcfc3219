// ulab.utils: integer samples from a byte buffer (an ADC's or a microphone's) as floats, and
// the spectrogram, the magnitude of the Fourier transform.

#include <cmath>
#include <cstring>

#include "extmod/ulab/fft.h"
#include "py/argcheck.h"
#include "py/objmodule.h"
#include "py/runtime.h"

namespace {

// Turns raw sample bytes into float arrays and complex transforms into magnitudes. The four
// integer entry points differ only in the width and signedness they hand to from_buffer, which
// parses the arguments, fixes the sample count, picks the destination array and fills it through
// sample. The spectrogram works in place: the transform overwrites its operands and the real array
// then becomes the result. The table at the end publishes the functions as a module.
enum { ARG_buffer, ARG_count, ARG_offset, ARG_out, ARG_byteswap };
// Same order as the enum above, because from_buffer indexes the parsed values by it. A count of -1
// stands for as many samples as fit.
constinit const kt_arg_t buffer_args[] = {
    {KT_QSTR_buffer, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_count, KT_ARG_INT, {.u_int = -1}},
    {KT_QSTR_offset, KT_ARG_INT, {.u_int = 0}},
    {KT_QSTR_out, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_byteswap, KT_ARG_BOOL, {.u_bool = false}},
};

// Samples of size bytes, little-endian unless swapped, read as integers of that width.
float sample(const uint8_t *p, size_t size, bool is_signed, bool swap) {
    // Byte i of the result comes from p[i], or from the mirrored position when swapped: bytes 34
    // 12 (hex) give 0x1234, swapped 0x3412.
    uint32_t u = 0;
    for (size_t i = 0; i < size; ++i) {
        u |= (uint32_t)p[swap ? size - 1 - i : i] << (8 * i);
    }
    if (!is_signed) {
        return (float)u;
    }
    // The cast to the sample's own width brings back the sign: 0xFFFF becomes -1, where the 32-bit
    // cast would give 65535. A float holds 24 significant bits, so large 32-bit samples are
    // rounded: 16777217 becomes 16777216.
    if (size == 2) {
        return (float)(int16_t)u;
    }
    return (float)(int32_t)u;
}

kt_obj_t from_buffer(size_t n_args, const kt_obj_t *pos, kt_map_t *kw, size_t size, bool is_signed) {
    kt_arg_val_t v[5];
    kt_arg_parse_all(n_args, pos, kw, 5, buffer_args, v);
    kt_buffer_info_t info;
    kt_get_buffer_raise(v[ARG_buffer].u_obj, &info, KT_BUFFER_READ);
    kt_int_t offset = v[ARG_offset].u_int;
    // The sign is tested before the cast, which would turn a negative offset into a huge one. An
    // offset equal to the length passes and leaves zero samples.
    if (offset < 0 || (size_t)offset > info.len) {
        kt_raise_ValueError(KT_ERROR_TEXT("offset is outside the buffer"));
    }
    // Bytes that do not fill a whole sample are left out: 11 bytes at offset 2 hold two 4-byte
    // samples. The check above keeps the subtraction from wrapping.
    size_t available = (info.len - (size_t)offset) / size;
    size_t count = available;
    if (v[ARG_count].u_int >= 0) {
        count = (size_t)v[ARG_count].u_int;
        if (count > available) {
            kt_raise_ValueError(KT_ERROR_TEXT("buffer is too short for the count"));
        }
    }
    ulab_ndarray_t *out;
    kt_obj_t out_obj = v[ARG_out].u_obj;
    if (out_obj != KT_OBJ_NULL && out_obj != kt_const_none) {
        // The loop below writes a plain run of floats, so a strided or shorter array cannot serve;
        // a longer one is refused too.
        if (!ulab_is_ndarray(out_obj) || ulab_nd(out_obj)->dtype != ULAB_FLOAT || !ulab_is_contiguous(ulab_nd(out_obj)) ||
            ulab_nd(out_obj)->len != count) {
            kt_raise_TypeError(KT_ERROR_TEXT("out must be a contiguous float array of count elements"));
        }
        out = ulab_nd(out_obj);
    } else {
        out = ulab_new_1d(ULAB_FLOAT, count);
    }
    float *dst = (float *)(void *)ulab_data(out, true);
    // The offset counts bytes, not samples. It need not be a multiple of the sample size, since
    // sample reads single bytes.
    const uint8_t *src = (const uint8_t *)info.buf + offset;
    bool swap = v[ARG_byteswap].u_bool;
    for (size_t i = 0; i < count; ++i) {
        dst[i] = sample(src + i * size, size, is_signed, swap);
    }
    return KT_OBJ_FROM_PTR(out);
}

kt_obj_t utils_from_int16_buffer(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return from_buffer(n, pos, kw, 2, true); }
kt_obj_t utils_from_uint16_buffer(size_t n, const kt_obj_t *pos, kt_map_t *kw) {
    return from_buffer(n, pos, kw, 2, false);
}
kt_obj_t utils_from_int32_buffer(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return from_buffer(n, pos, kw, 4, true); }
kt_obj_t utils_from_uint32_buffer(size_t n, const kt_obj_t *pos, kt_map_t *kw) {
    return from_buffer(n, pos, kw, 4, false);
}
KT_DEFINE_CONST_FUN_OBJ_KW(utils_from_int16_buffer_obj, 1, utils_from_int16_buffer);
KT_DEFINE_CONST_FUN_OBJ_KW(utils_from_uint16_buffer_obj, 1, utils_from_uint16_buffer);
KT_DEFINE_CONST_FUN_OBJ_KW(utils_from_int32_buffer_obj, 1, utils_from_int32_buffer);
KT_DEFINE_CONST_FUN_OBJ_KW(utils_from_uint32_buffer_obj, 1, utils_from_uint32_buffer);

kt_obj_t utils_spectrogram(size_t n_args, const kt_obj_t *args) {
    ulab_ndarray_t *re, *im;
    // With one argument the imaginary operand is passed as null; re and im are set by the call.
    ulab_fft_operands(args[0], n_args > 1 ? args[1] : KT_OBJ_NULL, &re, &im);
    float *r = (float *)(void *)re->storage, *i = (float *)(void *)im->storage;
    ulab_fft_run(r, i, re->len, false);
    for (size_t k = 0; k < re->len; ++k) {
        // Both parts are read before the real one is overwritten, so no third array is needed: 3
        // and 4 give 5.
        r[k] = std::sqrt(r[k] * r[k] + i[k] * i[k]);
    }
    return KT_OBJ_FROM_PTR(re);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(utils_spectrogram_obj, 1, 2, utils_spectrogram);

KT_CONSTINIT const kt_rom_map_elem_t utils_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_utils)},
    {KT_ROM_QSTR(KT_QSTR_from_int16_buffer), KT_ROM_PTR(&utils_from_int16_buffer_obj)},
    {KT_ROM_QSTR(KT_QSTR_from_uint16_buffer), KT_ROM_PTR(&utils_from_uint16_buffer_obj)},
    {KT_ROM_QSTR(KT_QSTR_from_int32_buffer), KT_ROM_PTR(&utils_from_int32_buffer_obj)},
    {KT_ROM_QSTR(KT_QSTR_from_uint32_buffer), KT_ROM_PTR(&utils_from_uint32_buffer_obj)},
    {KT_ROM_QSTR(KT_QSTR_spectrogram), KT_ROM_PTR(&utils_spectrogram_obj)},
};
KT_DEFINE_CONST_DICT(utils_module_globals, utils_module_globals_table);

} // namespace

// In C++ a const object at namespace scope is private to its file unless declared extern first.
extern const kt_obj_module_t ulab_utils_module;
KT_DEFINE_CONST_MODULE(ulab_utils_module, utils_module_globals);
