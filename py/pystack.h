// The interpreter's frame stack: a bump allocator released in reverse order.
#pragma once

#include "py/ktconfig.h"

#include "py/state.h"

void kt_pystack_init(void *start, void *end);
// The frame stack is used up (RuntimeError).
KT_NORETURN void kt_pystack_exhausted();
// Inline: every call takes its frame here.
inline void *kt_pystack_alloc(size_t n_bytes) {
    uint8_t *p = KT_STATE_THREAD(pystack_cur);
    size_t room = (size_t)(KT_STATE_THREAD(pystack_end) - p);
    size_t rounded = (n_bytes + 7) & ~(size_t)7;
    if (rounded < n_bytes || rounded > room) {
        kt_pystack_exhausted();
    }
    KT_STATE_THREAD(pystack_cur) = p + rounded;
    return p;
}
// Release everything allocated since ptr (ptr itself included).
inline void kt_pystack_free(void *ptr) { KT_STATE_THREAD(pystack_cur) = (uint8_t *)ptr; }
size_t kt_pystack_usage();
size_t kt_pystack_limit();
