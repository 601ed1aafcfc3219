@ The non-local return's context switch for Thumb-2: save the registers a callee must keep,
@ and later restore them so that the save returns a second time, with 1.
    .syntax unified
    .thumb
    .text

@ int nlr_context_save(uint32_t *context): r4-r11, sp, lr, s16-s31; returns 0.
    .global nlr_context_save
    .type nlr_context_save, %function
    .thumb_func
nlr_context_save:
    mov r12, sp
    stmia r0!, {r4-r11, r12, lr}
    vstmia r0, {s16-s31}
    movs r0, #0
    bx lr
    .size nlr_context_save, . - nlr_context_save

@ void nlr_context_restore(uint32_t *context): back into the saving call, which returns 1.
    .global nlr_context_restore
    .type nlr_context_restore, %function
    .thumb_func
nlr_context_restore:
    ldmia r0!, {r4-r11, r12, lr}
    vldmia r0, {s16-s31}
    mov sp, r12
    movs r0, #1
    bx lr
    .size nlr_context_restore, . - nlr_context_restore
