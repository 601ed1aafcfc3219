// Non-local return: raising an exception jumps to the innermost catch point.
//
//     nlr_buf_t nlr;
//     if (nlr_push(&nlr) == 0) {
//         ... code that may raise ...
//         nlr_pop();
//     } else {
//         ... nlr.ret_val holds the raised object ...
//     }
//
// A jump skips destructors: no local with a destructor may live in a frame a jump crosses.
#pragma once

#include <setjmp.h>

#include "py/ktconfig.h"

struct nlr_buf_t {
    nlr_buf_t *prev;
    void *ret_val;
    // The callee-saved context of the pushing function; on the host the C library keeps it.
    jmp_buf jmpbuf;
    uint8_t *pystack; // frame-stack pointer at the push, restored by a jump
};

struct nlr_jump_callback_node_t;
typedef void (*nlr_jump_callback_fun_t)(nlr_jump_callback_node_t *node);
struct nlr_jump_callback_node_t {
    nlr_jump_callback_node_t *prev;
    nlr_jump_callback_fun_t fun;
};

// Links buf as the innermost catch point; part of nlr_push.
void nlr_push_tail(nlr_buf_t *buf);
// 0 on the call; 1 when a jump arrives at buf.
#define nlr_push(buf) (nlr_push_tail(buf), _setjmp((buf)->jmpbuf))
void nlr_pop();
KT_NORETURN void nlr_jump(void *val);
KT_NORETURN void nlr_jump_fail(void *val);

void nlr_push_jump_callback(nlr_jump_callback_node_t *node, nlr_jump_callback_fun_t fun);
void nlr_pop_jump_callback(bool run_callback);
void nlr_call_jump_callbacks(nlr_buf_t *nlr);

// Raise an object word.
#define nlr_raise(o) (nlr_jump(KT_OBJ_TO_PTR(o)))
