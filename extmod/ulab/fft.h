// The fast Fourier transform of numpy.fft, shared with utils.spectrogram.
#pragma once

#include "extmod/ulab/ndarray.h"

// The transform (or the inverse, scaled by 1/n) of re + i im in place; n is a power of two.
void ulab_fft_run(float *re, float *im, size_t n, bool inverse);
// The real and imaginary parts of a one-axis argument (im may be null: zero) as new float
// arrays of its length; ValueError unless the length is a power of two.
void ulab_fft_operands(kt_obj_t re_obj, kt_obj_t im_obj, ulab_ndarray_t **re, ulab_ndarray_t **im);
