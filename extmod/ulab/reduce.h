// Work along one axis of an array, shared by the reductions, sorting and the numerical
// functions: every line (the elements along the axis at one position of the others) in turn.
#pragma once

#include "extmod/ulab/ndarray.h"

// One line of elements: n of them at a stride, of one type.
struct ulab_line_t {
    const uint8_t *p;
    int32_t stride;
    size_t n;
    uint8_t dtype;
};

// The lines of a along axis (every element as one line when axis is None); returns how many,
// and prepares the walk. For axis None *flat is the array of all elements in C order.
struct ulab_lines_t {
    const ulab_ndarray_t *source; // axis moved last (or flattened)
    size_t count;
    size_t length;
    uint8_t out_ndim; // the shape of one result per line
    size_t out_shape[ULAB_MAX_DIMS];
    bool all; // axis None
};
void ulab_lines_init(ulab_lines_t *lines, const ulab_ndarray_t *a, kt_obj_t axis);
// Calls f for every line, with its index in C order of out_shape.
void ulab_lines_each(const ulab_lines_t *lines, void (*f)(void *ctx, const ulab_line_t *line, size_t i), void *ctx);
// A result made line by line (the lines' axis last) in the axis order of a, as a new array.
kt_obj_t ulab_lines_restore(ulab_ndarray_t *out, const ulab_lines_t *lines, const ulab_ndarray_t *a, kt_obj_t axis);
// The values of a line as floats, in a buffer of the caller's (n floats) or the line itself.
const float *ulab_line_floats(const ulab_line_t *line, float *buf);

// Sorting (sort.cpp): ascending, NaN last, as numpy orders.
void ulab_sort_floats(float *v, size_t n);
// Indices 0..n-1 ordered by their keys, ties in index order.
void ulab_argsort_floats(const float *keys, uint32_t *index, size_t n);
