// The machine-stack guard.

#include "py/stackctrl.h"

#include "py/bc.h"
#include "py/objexcept.h"
#include "py/pystack.h"
#include "py/state.h"

// Measures machine-stack use as the distance from a recorded top down to the address of a local,
// and derives the Python-frame limits from the size of the frame stack.
void kt_stack_ctrl_init() {
    volatile int stack_dummy;
    KT_STATE_THREAD(stack_top) = (char *)&stack_dummy;
}

void kt_stack_set_top(void *top) { KT_STATE_THREAD(stack_top) = (char *)top; }
void kt_stack_set_limit(size_t limit) { KT_STATE_THREAD(stack_limit) = limit; }

size_t kt_stack_usage() {
    volatile int stack_dummy;
    return (size_t)(KT_STATE_THREAD(stack_top) - (char *)&stack_dummy);
}

bool kt_cstack_is_low(unsigned divisor) {
    size_t limit = KT_STATE_THREAD(stack_limit);
    // With a limit of 8000 and a divisor of 4, this is true from 6000 bytes used.
    return kt_stack_usage() >= limit - limit / divisor;
}

kt_obj_t kt_recursion_error() {
    return kt_obj_new_exception_msg(&kt_type_RecursionError, KT_ERROR_TEXT("maximum recursion depth exceeded"));
}

size_t kt_recursion_limit_max() {
    // Rounded up to a multiple of 8: 61 becomes 64.
    size_t smallest_frame = (kt_code_state_size(1, 0) + 7) & ~(size_t)7;
    size_t most = kt_pystack_limit() / smallest_frame;
    return most > 0 ? most : 1;
}

void kt_recursion_init() {
    constexpr size_t default_limit = 1000;
    size_t most = kt_recursion_limit_max();
    KT_STATE_THREAD(recursion_limit) = most < default_limit ? most : default_limit;
    // Room equals the limit while no frame runs.
    KT_STATE_THREAD(recursion_room) = KT_STATE_THREAD(recursion_limit);
}
