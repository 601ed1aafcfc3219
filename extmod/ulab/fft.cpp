// numpy.fft: fft and ifft of power-of-two lengths. There is no complex type, so a transform
// takes the real and imaginary parts as two arrays and gives a tuple of two.
//
// Iterative radix-2 with the twiddle factors computed once per call.

#include <cmath>
#include <cstring>

#include "extmod/ulab/fft.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Computes a discrete Fourier transform by overwriting two float sequences. transform has
// ulab_fft_operands check the arguments and make float copies, runs ulab_fft_run on their storage
// and returns those same copies. bit_reverse has to come before the butterfly passes, which expect
// the input in mirrored index order: for n = 8, element 1 (001) trades places with element 4
// (100). There j counts in mirrored order beside i, and the test i < j makes each pair swap once
// instead of twice.
void bit_reverse(float *re, float *im, size_t n) {
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j |= bit;
        if (i < j) {
            float t = re[i];
            re[i] = re[j];
            re[j] = t;
            t = im[i];
            im[i] = im[j];
            im[j] = t;
        }
    }
}

} // namespace

void ulab_fft_run(float *re, float *im, size_t n, bool inverse) {
    // A single value is its own transform, and its inverse scale would be 1, so nothing needs
    // doing.
    if (n < 2) {
        return;
    }
    size_t half = n / 2;
    // One block holds both tables, the sines in the second half; the release further down has to
    // name the same total count.
    float *cos_table = m_new(float, m_size_mul(half, 2));
    float *sin_table = cos_table + half;
    // Rotation by one step, in double: its rounding stays far below float's over n/2 steps.
    const double step = (inverse ? 2.0 : -2.0) * M_PI / (double)n;
    const double c1 = std::cos(step), s1 = std::sin(step);
    double c = 1.0, s = 0.0;
    for (size_t k = 0; k < half; ++k) {
        cos_table[k] = (float)c;
        sin_table[k] = (float)s;
        // The new cosine waits in next because the sine update still needs the old one.
        double next = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next;
    }
    bit_reverse(re, im, n);
    // Each pass joins pairs of finished transforms of length len / 2. The table is built for n, so
    // shorter passes skip through it: with n = 8 and len = 4 the stride is 2 and entries 0 and 2
    // are used.
    for (size_t len = 2; len <= n; len <<= 1) {
        size_t h = len / 2, stride = n / len;
        for (size_t start = 0; start < n; start += len) {
            for (size_t k = 0; k < h; ++k) {
                float wr = cos_table[k * stride], wi = sin_table[k * stride];
                size_t a = start + k, b = a + h;
                float tr = re[b] * wr - im[b] * wi;
                float ti = re[b] * wi + im[b] * wr;
                // Element b is written first, since both results need the old value of a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    m_del(float, cos_table, half * 2);
    if (inverse) {
        float scale = 1.0f / (float)n;
        for (size_t i = 0; i < n; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}

void ulab_fft_operands(kt_obj_t re_obj, kt_obj_t im_obj, ulab_ndarray_t **re, ulab_ndarray_t **im) {
    const ulab_ndarray_t *r = ulab_from_obj(re_obj);
    if (r->ndim != 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("FFT is defined for 1D arrays only"));
    }
    size_t n = r->len;
    // A power of two has a single bit set: 8 & 7 is 0, 6 & 5 is 4. Zero would pass that test, so
    // it is refused separately.
    if (n == 0 || (n & (n - 1)) != 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("input array length must be power of 2"));
    }
    *re = ulab_contiguous(r, ULAB_FLOAT, true);
    if (im_obj == KT_OBJ_NULL || im_obj == kt_const_none) {
        *im = ulab_new_1d(ULAB_FLOAT, n);
        return;
    }
    const ulab_ndarray_t *i = ulab_from_obj(im_obj);
    if (i->ndim != 1 || i->len != n) {
        kt_raise_ValueError(KT_ERROR_TEXT("real and imaginary parts must be of equal length"));
    }
    *im = ulab_contiguous(i, ULAB_FLOAT, true);
}

namespace {

kt_obj_t transform(size_t n_args, const kt_obj_t *args, bool inverse) {
    ulab_ndarray_t *re, *im;
    ulab_fft_operands(args[0], n_args > 1 ? args[1] : KT_OBJ_NULL, &re, &im);
    ulab_fft_run((float *)(void *)re->storage, (float *)(void *)im->storage, re->len, inverse);
    kt_obj_t items[2] = {KT_OBJ_FROM_PTR(re), KT_OBJ_FROM_PTR(im)};
    return kt_obj_new_tuple(2, items);
}

kt_obj_t fft_fft(size_t n_args, const kt_obj_t *args) { return transform(n_args, args, false); }
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(fft_fft_obj, 1, 2, fft_fft);

kt_obj_t fft_ifft(size_t n_args, const kt_obj_t *args) { return transform(n_args, args, true); }
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(fft_ifft_obj, 1, 2, fft_ifft);

KT_CONSTINIT const kt_rom_map_elem_t fft_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_fft)},
    {KT_ROM_QSTR(KT_QSTR_fft), KT_ROM_PTR(&fft_fft_obj)},
    {KT_ROM_QSTR(KT_QSTR_ifft), KT_ROM_PTR(&fft_ifft_obj)},
};
KT_DEFINE_CONST_DICT(fft_module_globals, fft_module_globals_table);

} // namespace

// A const object has internal linkage in C++ unless it was declared extern first.
extern const kt_obj_module_t ulab_fft_module;
KT_DEFINE_CONST_MODULE(ulab_fft_module, fft_module_globals);
