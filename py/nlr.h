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

#include "py/ktconfig.h"

#if defined(__arm__) && defined(__thumb2__)
// Thumb-2: the registers a callee must preserve (r4-r11, sp and the return address lr, and the
// upper FPU registers s16-s31), saved and restored by our own routines (py/nlr_thumb.S).
typedef uint32_t nlr_context_t[10 + 16];
extern "C" __attribute__((returns_twice)) int nlr_context_save(uint32_t *context);
extern "C" KT_NORETURN void nlr_context_restore(uint32_t *context);
#define NLR_CONTEXT_SAVE(context) nlr_context_save(context)
#define NLR_CONTEXT_RESTORE(context) nlr_context_restore(context)
#else
#include <setjmp.h>
// On the host the C library keeps the callee-saved context.
typedef jmp_buf nlr_context_t;
#define NLR_CONTEXT_SAVE(context) _setjmp(context)
#define NLR_CONTEXT_RESTORE(context) _longjmp(context, 1)
#endif

struct nlr_buf_t {
    nlr_buf_t *prev;
    void *ret_val;
    // The callee-saved context of the pushing function.
    nlr_context_t jmpbuf;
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
#define nlr_push(buf) (nlr_push_tail(buf), NLR_CONTEXT_SAVE((buf)->jmpbuf))
void nlr_pop();
KT_NORETURN void nlr_jump(void *val);
KT_NORETURN void nlr_jump_fail(void *val);

void nlr_push_jump_callback(nlr_jump_callback_node_t *node, nlr_jump_callback_fun_t fun);
void nlr_pop_jump_callback(bool run_callback);
void nlr_call_jump_callbacks(nlr_buf_t *nlr);

// Raise an object word.
#define nlr_raise(o) (nlr_jump(KT_OBJ_TO_PTR(o)))
