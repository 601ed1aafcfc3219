// The interpreter's frame stack: a bump allocator released in reverse order.
#pragma once

#include "py/ktconfig.h"

void kt_pystack_init(void *start, void *end);
void *kt_pystack_alloc(size_t n_bytes);
// Release everything allocated since ptr (ptr itself included).
void kt_pystack_free(void *ptr);
size_t kt_pystack_usage();
size_t kt_pystack_limit();
