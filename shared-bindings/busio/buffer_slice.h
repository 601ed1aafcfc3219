// The slice rules of the bus transfer methods: start and end count elements of the buffer
// (their size from its type code); a negative end or start counts from the end, an end beyond
// it stops there, a start below 0 becomes 0; a start beyond the end gives an empty slice.
#pragma once

#include <cstddef>

#include "py/obj.h"

// On entry *start as given; on exit the first element, with *length elements in the slice.
void normalize_buffer_bounds(kt_int_t *start, kt_int_t end, size_t *length);

// The bytes of a buffer's element slice.
struct buffer_slice_t {
    uint8_t *bytes;
    size_t length;
};
buffer_slice_t buffer_slice(const kt_buffer_info_t *info, kt_int_t start, kt_int_t end);

// The largest end, the default of every end argument.
#define BUFFER_SLICE_END_DEFAULT (2147483647)
