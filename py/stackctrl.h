// The guard against machine-stack overflow in recursion-prone paths.
#pragma once

#include "py/ktconfig.h"
#include "py/state.h"

void kt_stack_ctrl_init();
void kt_stack_set_top(void *top);
void kt_stack_set_limit(size_t limit);
size_t kt_stack_usage();
// Whether less than a share of the machine stack (1/divisor of what the guard allows) is left:
// code that must not raise stops a walk there.
bool kt_cstack_is_low(unsigned divisor);
// RecursionError when the machine stack is nearly used up. Inline: every call runs it.
inline void kt_cstack_check() {
    char here;
    if ((size_t)(KT_STATE_THREAD(stack_top) - &here) >= KT_STATE_THREAD(stack_limit)) {
        kt_raise_recursion_depth();
    }
}

// The Python-frame count behind sys.getrecursionlimit(): each call and each generator resumption
// enters a frame and leaves it when it returns, normally or with an exception. Entering beyond
// the limit is refused (false): the frame does not run.
inline bool kt_frame_enter() {
    if (KT_STATE_THREAD(recursion_room) == 0) {
        return false;
    }
    --KT_STATE_THREAD(recursion_room);
    return true;
}
inline void kt_frame_leave() { ++KT_STATE_THREAD(recursion_room); }
inline size_t kt_recursion_depth() { return KT_STATE_THREAD(recursion_limit) - KT_STATE_THREAD(recursion_room); }
// The RecursionError a refused frame ends with.
kt_obj_t kt_recursion_error();
// The most frames the Python-frame stack could hold, each as small as a frame can be: a larger
// limit could never be reached, so sys.setrecursionlimit() lowers it to this.
size_t kt_recursion_limit_max();
// A fresh interpreter: no frames, CPython's default limit where the frame stack allows it.
void kt_recursion_init();
