// The interpreter's frame stack.

#include "py/pystack.h"

#include "py/objexcept.h"
#include "py/stackctrl.h"
#include "py/state.h"

void kt_pystack_init(void *start, void *end) {
    KT_STATE_THREAD(pystack_start) = (uint8_t *)start;
    KT_STATE_THREAD(pystack_end) = (uint8_t *)end;
    KT_STATE_THREAD(pystack_cur) = (uint8_t *)start;
    kt_recursion_init(); // the limit depends on the room for frames
}

void *kt_pystack_alloc(size_t n_bytes) {
    uint8_t *p = KT_STATE_THREAD(pystack_cur);
    size_t room = (size_t)(KT_STATE_THREAD(pystack_end) - p);
    size_t rounded = (n_bytes + 7) & ~(size_t)7;
    if (rounded < n_bytes || rounded > room) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("pystack exhausted"));
    }
    KT_STATE_THREAD(pystack_cur) = p + rounded;
    return p;
}

void kt_pystack_free(void *ptr) { KT_STATE_THREAD(pystack_cur) = (uint8_t *)ptr; }

size_t kt_pystack_usage() { return (size_t)(KT_STATE_THREAD(pystack_cur) - KT_STATE_THREAD(pystack_start)); }
size_t kt_pystack_limit() { return (size_t)(KT_STATE_THREAD(pystack_end) - KT_STATE_THREAD(pystack_start)); }
