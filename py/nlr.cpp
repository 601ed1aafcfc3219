// Non-local return: the catch points and the jump between them.

#include "py/nlr.h"

#include "py/state.h"
#include "supervisor/shared/safe_mode.h"

// Keeps two linked stacks in the thread state, catch points and jump callbacks, whose nodes belong
// to the callers. A jump takes the innermost catch point, runs the callbacks registered in deeper
// frames, then restores the frame-stack pointer and the saved registers. Pushes and pops must pair
// up, innermost first.
void nlr_push_tail(nlr_buf_t *buf) {
    buf->prev = KT_STATE_THREAD(nlr_top);
    buf->pystack = KT_STATE_THREAD(pystack_cur);
    KT_STATE_THREAD(nlr_top) = buf;
}

void nlr_pop() { KT_STATE_THREAD(nlr_top) = KT_STATE_THREAD(nlr_top)->prev; }

void nlr_jump(void *val) {
    nlr_buf_t *top = KT_STATE_THREAD(nlr_top);
    if (top == nullptr) {
        nlr_jump_fail(val);
    }
    top->ret_val = val;
    nlr_call_jump_callbacks(top);
    KT_STATE_THREAD(pystack_cur) = top->pystack;
    // Unlinked before control returns, so an exception raised in the handler reaches the next
    // outer catch point, and the handler must not call nlr_pop.
    KT_STATE_THREAD(nlr_top) = top->prev;
    NLR_CONTEXT_RESTORE(top->jmpbuf);
}

void nlr_jump_fail(void *val) {
    (void)val;
    reset_into_safe_mode(SAFE_MODE_NLR_JUMP_FAIL);
}

void nlr_push_jump_callback(nlr_jump_callback_node_t *node, nlr_jump_callback_fun_t fun) {
    node->prev = KT_STATE_THREAD(nlr_jump_callback_top);
    node->fun = fun;
    KT_STATE_THREAD(nlr_jump_callback_top) = node;
}

void nlr_pop_jump_callback(bool run_callback) {
    nlr_jump_callback_node_t *node = KT_STATE_THREAD(nlr_jump_callback_top);
    KT_STATE_THREAD(nlr_jump_callback_top) = node->prev;
    if (run_callback) {
        node->fun(node);
    }
}

// The callbacks registered in frames deeper than the target (the stack grows down).
void nlr_call_jump_callbacks(nlr_buf_t *nlr) {
    nlr_jump_callback_node_t *node;
    while ((node = KT_STATE_THREAD(nlr_jump_callback_top)) != nullptr && (void *)node < (void *)nlr) {
        // Unlinked before it runs, so a callback that itself jumps is not run a second time.
        KT_STATE_THREAD(nlr_jump_callback_top) = node->prev;
        node->fun(node);
    }
}
