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

void kt_pystack_exhausted() { kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("pystack exhausted")); }

size_t kt_pystack_usage() { return (size_t)(KT_STATE_THREAD(pystack_cur) - KT_STATE_THREAD(pystack_start)); }
size_t kt_pystack_limit() { return (size_t)(KT_STATE_THREAD(pystack_end) - KT_STATE_THREAD(pystack_start)); }
