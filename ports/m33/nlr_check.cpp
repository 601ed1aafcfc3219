// A raise through native frames on the board's processor: values the catching frame keeps live
// across the catch point (in r4-r11 and s16-s31 when optimised) must come back intact after the
// jump, although every frame in between used those registers and none of them returned. Prints
// one line per case and ends the run with the number of failures as its status.

#include <cstdio>
#include <cstring>

#include "ports/m33/board.h"
#include "py/nlr.h"

namespace {

int failures = 0;
volatile int seed = 3; // keeps the compiler from folding the values

void check(bool ok, const char *what) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %s\r\n", ok ? "ok  " : "FAIL", what);
    m33_uart_write(line, std::strlen(line));
    failures += ok ? 0 : 1;
}

// Native frames that fill the callee-saved registers with their own values before the raise.
__attribute__((noinline)) float churn(int depth, float x, int k) {
    float a = x * 1.5f, b = x + 2.0f, c = x - 0.25f, d = x * x, e = a + b, f = c * d, g = e - f, h = g * 0.5f;
    int i = k * 7, j = k + 11, m = k ^ 0x55, n = k * k, o = i + j, p = m - n, q = o * 3, r = p + 1;
    if (depth < 0) {
        return 0.0f;
    }
    if (depth == 0) {
        nlr_jump((void *)(uintptr_t)(i + j + m + n + o + p + q + r + (int)(a + b + c + d + e + f + g + h)));
    }
    float deeper = churn(depth - 1, h + 1.0f, r + 1);
    return deeper + a + b + c + d + e + f + g + h + (float)(i + j + m + n + o + p + q + r);
}

// The compiler saves every callee-saved register in a frame that calls the save (as it does
// for setjmp), so C code cannot see whether the jump restores them. This routine can: it loads
// patterns into r4-r11 and s16-s31, saves the context, overwrites them all, jumps back, and
// stores what the registers hold then into seen_after_jump.
} // namespace
extern "C" {
uint32_t jump_context[sizeof(nlr_context_t) / sizeof(uint32_t)];
uint32_t seen_after_jump[8 + 16];
}
namespace {

extern "C" __attribute__((naked, noinline)) void registers_across_jump() {
    __asm__ volatile(
        "push {r4-r11, lr}\n\t"
        "vpush {s16-s31}\n\t"
        "sub sp, #8\n\t" // keeps the stack 8-byte aligned for the calls
        "movw r4, #0x1404\n\t movw r5, #0x1505\n\t movw r6, #0x1606\n\t movw r7, #0x1707\n\t"
        "movw r8, #0x1808\n\t movw r9, #0x1909\n\t movw r10, #0x1a0a\n\t movw r11, #0x1b0b\n\t"
        "vmov s16, r4\n\t vmov s17, r5\n\t vmov s18, r6\n\t vmov s19, r7\n\t"
        "vmov s20, r8\n\t vmov s21, r9\n\t vmov s22, r10\n\t vmov s23, r11\n\t"
        "vmov s24, r4\n\t vmov s25, r5\n\t vmov s26, r6\n\t vmov s27, r7\n\t"
        "vmov s28, r8\n\t vmov s29, r9\n\t vmov s30, r10\n\t vmov s31, r11\n\t"
        "ldr r0, =jump_context\n\t"
        "bl nlr_context_save\n\t"
        "cbnz r0, 1f\n\t"
        "movs r4, #0\n\t movs r5, #0\n\t movs r6, #0\n\t movs r7, #0\n\t"
        "mov r8, r4\n\t mov r9, r4\n\t mov r10, r4\n\t mov r11, r4\n\t"
        "vmov s16, r4\n\t vmov s17, r4\n\t vmov s18, r4\n\t vmov s19, r4\n\t"
        "vmov s20, r4\n\t vmov s21, r4\n\t vmov s22, r4\n\t vmov s23, r4\n\t"
        "vmov s24, r4\n\t vmov s25, r4\n\t vmov s26, r4\n\t vmov s27, r4\n\t"
        "vmov s28, r4\n\t vmov s29, r4\n\t vmov s30, r4\n\t vmov s31, r4\n\t"
        "sub sp, #64\n\t" // a stack pointer moved since the save must come back too
        "ldr r0, =jump_context\n\t"
        "bl nlr_context_restore\n\t"
        "1:\n\t"
        "ldr r0, =seen_after_jump\n\t"
        "stmia r0!, {r4-r11}\n\t"
        "vstmia r0, {s16-s31}\n\t"
        "add sp, #8\n\t"
        "vpop {s16-s31}\n\t"
        "pop {r4-r11, pc}\n\t"
        ".ltorg\n\t");
}

void raise_keeps_callee_saved() {
    registers_across_jump();
    bool core_ok = true, fpu_ok = true;
    for (int r = 0; r < 8; ++r) {
        uint32_t want = 0x1404u + 0x101u * (uint32_t)r;
        core_ok = core_ok && seen_after_jump[r] == want;
        fpu_ok = fpu_ok && seen_after_jump[8 + r] == want && seen_after_jump[16 + r] == want;
    }
    check(core_ok, "r4-r11 come back from the jump");
    check(fpu_ok, "s16-s31 come back from the jump");
}

// A raise from deep native frames, each using the callee-saved registers, reaches its catch point
// with its value.
__attribute__((noinline)) void *catch_raise(int base) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        churn(12, (float)base, base);
        nlr_pop();
        return nullptr;
    }
    return nlr.ret_val;
}

__attribute__((noinline)) void raise_again(void *value) { nlr_jump(value); }

void nested_catch_points() {
    nlr_buf_t outer;
    int rounds = 0;
    if (nlr_push(&outer) == 0) {
        nlr_buf_t inner;
        if (nlr_push(&inner) == 0) {
            raise_again((void *)1);
        }
        rounds = (int)(uintptr_t)inner.ret_val;
        // The stack pointer is the catching frame's again: calls work and the outer point holds.
        raise_again((void *)(uintptr_t)(rounds + 1));
    }
    check((uintptr_t)outer.ret_val == 2, "an inner catch point raises on to the outer one");
}

} // namespace

int main() {
    m33_uart_init();
    raise_keeps_callee_saved();
    check(catch_raise(seed) != nullptr, "a raise through 13 native frames reaches its catch point");
    nested_catch_points();
    // Many catches in a row: a stack pointer restored wrong would drift until it faults.
    bool steady = true;
    for (int round = 0; round < 1000 && steady; ++round) {
        nlr_buf_t nlr;
        char *before = (char *)__builtin_frame_address(0);
        if (nlr_push(&nlr) == 0) {
            churn(4, 1.0f, round);
        }
        steady = before == (char *)__builtin_frame_address(0);
    }
    check(steady, "a thousand raises leave the stack where it was");
    return failures;
}
