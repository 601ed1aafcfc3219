// Arguments of the matrix functions: float copies of vectors and matrices, checked.
#pragma once

#include "extmod/ulab/ndarray.h"

// A C-ordered float copy of a two-axis square argument; ValueError otherwise.
ulab_ndarray_t *ulab_square_copy(kt_obj_t o);
// A C-ordered float copy of an argument of one or two axes (a vector is one column).
ulab_ndarray_t *ulab_matrix_copy(kt_obj_t o);
inline float *ulab_floats(ulab_ndarray_t *a) { return (float *)(void *)ulab_data(a, true); }
// Scratch memory for the routines, from the heap.
inline float *ulab_scratch(size_t n) { return m_new(float, n == 0 ? 1 : n); }
