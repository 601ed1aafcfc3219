// The instruction set shared by the regular-expression compiler and matcher. A program is an
// array of 32-bit words; each instruction is an opcode word and its operands. Jump targets are
// relative to the start of the instruction that holds them, so code can be moved and copied.
#pragma once

#include <cstdint>

#include "extmod/re_engine.h"

enum : int32_t {
    RE_OP_CHAR,     // c: the code point c
    RE_OP_CHAR_I,   // c: c or its other ASCII case (c is lower case)
    RE_OP_ANY,      // any code point but a newline
    RE_OP_ANY_ALL,  // any code point
    RE_OP_CLASS,    // flags, n, then n (lo, hi) ranges
    RE_OP_SPLIT,    // first, second: try first, come back to second
    RE_OP_JMP,      // target
    RE_OP_SAVE,     // slot
    RE_OP_ASSERT,   // kind (RE_AT_*)
    RE_OP_BACKREF,  // group, ignore case
    RE_OP_LOOK,     // kind (RE_LOOK_*), width, length of the sub-program that follows
    RE_OP_SUCCEED,  // end of a sub-program
    RE_OP_MARK,     // reg: remember where the loop began
    RE_OP_UNMARK,   // reg: forget it (the next pass runs whatever it matches)
    RE_OP_LOOP,     // reg, target, greedy: another pass (at target) only if the position moved
                    // since the register was set; the register takes the position
    RE_OP_LOOP_NE,  // target, greedy: another pass, for a body that always moves
    RE_OP_REPEAT,   // min, max (-1: no limit), greedy; a one-character instruction follows
    RE_OP_PROGRESS, // reg, target: jump when this pass (begun at MARK reg) matched nothing
    RE_OP_MATCH,
};

#define RE_CLASS_NEGATE (1)
#define RE_CLASS_ICASE (2)

enum : int32_t {
    RE_AT_BOL,   // start of the subject
    RE_AT_BOL_M, // start of a line
    RE_AT_EOL,   // end, or before a final newline
    RE_AT_EOL_M, // end of a line
    RE_AT_BOS,   // \A
    RE_AT_EOS,   // \Z
    RE_AT_WORD_BOUNDARY,
    RE_AT_NOT_WORD_BOUNDARY,
};

enum : int32_t {
    RE_LOOK_AHEAD,
    RE_LOOK_NOT_AHEAD,
    RE_LOOK_BEHIND,
    RE_LOOK_NOT_BEHIND,
    RE_LOOK_ATOMIC, // an atomic group: its match is kept, its alternatives dropped
};

// Words of the one-character instruction at code[0].
inline uint32_t re_char_insn_len(const int32_t *code) {
    switch (code[0]) {
        case RE_OP_CHAR: case RE_OP_CHAR_I: return 2;
        case RE_OP_ANY: case RE_OP_ANY_ALL: return 1;
        case RE_OP_CLASS: return 3 + 2 * (uint32_t)code[2];
        default: return 0;
    }
}

inline bool re_is_word_char(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline uint32_t re_fold(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
