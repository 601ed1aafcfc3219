// The instruction set: opcode numbers, operand kinds, names and stack effects.
//
// This is the one table the emitter, the interpreter and the disassembler all read, so an
// opcode's encoding cannot drift between them. Opcode values are fixed: precompiled files
// store them.
#pragma once

#include <cstdint>

#include "py/ktconfig.h"

// ---- Opcode values --------------------------------------------------------------------------

enum : uint8_t {
    KT_BC_LOAD_STRING = 0x10,
    KT_BC_LOAD_NAME = 0x11,
    KT_BC_LOAD_GLOBAL = 0x12,
    KT_BC_LOAD_ATTR = 0x13,
    KT_BC_LOAD_METHOD = 0x14,
    KT_BC_LOAD_SUPER_METHOD = 0x15,
    KT_BC_STORE_NAME = 0x16,
    KT_BC_STORE_GLOBAL = 0x17,
    KT_BC_STORE_ATTR = 0x18,
    KT_BC_DELETE_NAME = 0x19,
    KT_BC_DELETE_GLOBAL = 0x1a,
    KT_BC_IMPORT_NAME = 0x1b,
    KT_BC_IMPORT_FROM = 0x1c,

    KT_BC_MAKE_CLOSURE = 0x20,
    KT_BC_MAKE_CLOSURE_DEFAULTS = 0x21,
    KT_BC_LOAD_SMALL_INT = 0x22,
    KT_BC_LOAD_CONST_OBJ = 0x23,
    KT_BC_LOAD_LOCAL = 0x24,
    KT_BC_LOAD_CELL = 0x25,
    KT_BC_STORE_LOCAL = 0x26,
    KT_BC_STORE_CELL = 0x27,
    KT_BC_DELETE_LOCAL = 0x28,
    KT_BC_DELETE_CELL = 0x29,
    KT_BC_BUILD_TUPLE = 0x2a,
    KT_BC_BUILD_LIST = 0x2b,
    KT_BC_BUILD_DICT = 0x2c,
    KT_BC_BUILD_SET = 0x2d,
    KT_BC_BUILD_SLICE = 0x2e,
    KT_BC_COMPREHENSION_STORE = 0x2f,
    KT_BC_UNPACK_SEQUENCE = 0x30,
    KT_BC_UNPACK_STARRED = 0x31,
    KT_BC_MAKE_FUNCTION = 0x32,
    KT_BC_MAKE_FUNCTION_DEFAULTS = 0x33,
    KT_BC_CALL_FUNCTION = 0x34,
    KT_BC_CALL_FUNCTION_STAR = 0x35,
    KT_BC_CALL_METHOD = 0x36,
    KT_BC_CALL_METHOD_STAR = 0x37,
    KT_BC_CALL_INTRINSIC_1 = 0x38,
    KT_BC_CALL_INTRINSIC_2 = 0x39,

    KT_BC_UNWIND_JUMP = 0x40,
    KT_BC_JUMP = 0x42,
    KT_BC_POP_JUMP_IF_TRUE = 0x43,
    KT_BC_POP_JUMP_IF_FALSE = 0x44,
    KT_BC_JUMP_IF_TRUE_OR_POP = 0x45,
    KT_BC_JUMP_IF_FALSE_OR_POP = 0x46,
    KT_BC_SETUP_WITH = 0x47,
    KT_BC_SETUP_EXCEPT = 0x48,
    KT_BC_SETUP_FINALLY = 0x49,
    KT_BC_POP_EXCEPT_JUMP = 0x4a,
    KT_BC_FOR_ITER = 0x4b,

    KT_BC_LOAD_FALSE = 0x50,
    KT_BC_LOAD_NONE = 0x51,
    KT_BC_LOAD_TRUE = 0x52,
    KT_BC_LOAD_NULL = 0x53,
    KT_BC_LOAD_BUILD_CLASS = 0x54,
    KT_BC_LOAD_SUBSCR = 0x55,
    KT_BC_STORE_SUBSCR = 0x56,
    KT_BC_DUP_TOP = 0x57,
    KT_BC_DUP_TOP_TWO = 0x58,
    KT_BC_POP_TOP = 0x59,
    KT_BC_ROT_TWO = 0x5a,
    KT_BC_ROT_THREE = 0x5b,
    KT_BC_WITH_CLEANUP = 0x5c,
    KT_BC_END_FINALLY = 0x5d,
    KT_BC_GET_ITER = 0x5e,
    KT_BC_GET_ITER_STACK = 0x5f,
    KT_BC_STORE_MAP = 0x62,
    KT_BC_RETURN_VALUE = 0x63,
    KT_BC_RAISE_LAST = 0x64,
    KT_BC_RAISE_OBJ = 0x65,
    KT_BC_RAISE_FROM = 0x66,
    KT_BC_YIELD_VALUE = 0x67,
    KT_BC_YIELD_FROM = 0x68,
    KT_BC_IMPORT_STAR = 0x69,

    // Opcodes with the operand folded into the value.
    KT_BC_LOAD_SMALL_INT_MULTI = 0x70, // 0x70..0xaf push opcode - 0x80 (-16..47)
    KT_BC_LOAD_LOCAL_MULTI = 0xb0,     // 0xb0..0xbf push local opcode - 0xb0
    KT_BC_STORE_LOCAL_MULTI = 0xc0,    // 0xc0..0xcf pop into local opcode - 0xc0
    KT_BC_UNARY_OP_MULTI = 0xd0,       // 0xd0..0xd3 unary operation opcode - 0xd0
    KT_BC_BINARY_OP_MULTI = 0xd7,      // 0xd7..0xf9 binary operation opcode - 0xd7
};

#define KT_BC_LOAD_SMALL_INT_MULTI_EXCESS (16)
#define KT_BC_LOAD_SMALL_INT_MULTI_MIN (-16)
#define KT_BC_LOAD_SMALL_INT_MULTI_MAX (47)
#define KT_BC_LOCAL_MULTI_NUM (16)
#define KT_BC_UNARY_OP_MULTI_NUM (4)  // POSITIVE, NEGATIVE, INVERT, NOT
#define KT_BC_BINARY_OP_MULTI_NUM (35) // LESS .. POWER

// UNWIND_JUMP is: opcode, signed offset, count byte. Its offset counts from the end of the
// whole instruction (after the count byte). Bit 7 of the count byte: the target loop's
// for-iterator must be dropped too.
#define KT_BC_UNWIND_JUMP_DROP_FOR_ITER (0x80)

// COMPREHENSION_STORE operand: kind | (position << 2).
enum : uint8_t {
    KT_BC_COMP_KIND_LIST = 0,
    KT_BC_COMP_KIND_DICT = 1,
    KT_BC_COMP_KIND_SET = 2,
};

// CALL_INTRINSIC_1 (one value in, one out) and CALL_INTRINSIC_2 (two in, one out) run a
// runtime helper named by their operand: constructs whose work has no opcode of its own.
// The numbers are stored in precompiled files, so they never change meaning.
enum : uint8_t {
    KT_INTRINSIC1_LIST_TO_TUPLE = 0,
    KT_INTRINSIC1_MATCH_SEQUENCE_LEN = 1, // subject -> its length, or -1 when not a sequence to match
    KT_INTRINSIC1_MATCH_MAPPING = 2,      // subject -> whether a mapping pattern may match it
    KT_INTRINSIC1_EXCEPT_STAR_ENTER = 3,  // match -> raised, without a traceback entry, to its clause
    KT_INTRINSIC1_ASYNC_GEN_WRAP = 4,     // value -> the value an async generator yields, marked
    KT_INTRINSIC1_COUNT,
};
enum : uint8_t {
    KT_INTRINSIC2_MATCH_KEYS = 0,     // subject, keys -> the values, or None when one is missing
    KT_INTRINSIC2_MATCH_CLASS = 1,    // subject, (class, n positional, keyword names) -> attributes or None
    KT_INTRINSIC2_MAPPING_REST = 2,   // subject, keys -> a dict of the other items
    KT_INTRINSIC2_EXCEPT_STAR_SPLIT = 3,   // rest, classes -> (match, rest)
    KT_INTRINSIC2_EXCEPT_STAR_RERAISE = 4, // caught, raised list -> None, or raises what is left
    KT_INTRINSIC2_COUNT,
};
inline constexpr const char *kt_bc_intrinsic1_names[] = {"LIST_TO_TUPLE", "MATCH_SEQUENCE_LEN", "MATCH_MAPPING",
                                                         "EXCEPT_STAR_ENTER", "ASYNC_GEN_WRAP"};
inline constexpr const char *kt_bc_intrinsic2_names[] = {"MATCH_KEYS", "MATCH_CLASS", "MAPPING_REST",
                                                         "EXCEPT_STAR_SPLIT", "EXCEPT_STAR_RERAISE"};
static_assert(sizeof(kt_bc_intrinsic1_names) / sizeof(kt_bc_intrinsic1_names[0]) == KT_INTRINSIC1_COUNT);
static_assert(sizeof(kt_bc_intrinsic2_names) / sizeof(kt_bc_intrinsic2_names[0]) == KT_INTRINSIC2_COUNT);

// ---- Operand kinds --------------------------------------------------------------------------

typedef enum : uint8_t {
    KT_BC_ARG_NONE,        // no operand (or folded into the opcode)
    KT_BC_ARG_QSTR,        // unsigned index into the module's qstr table
    KT_BC_ARG_UINT,        // unsigned variable-length number
    KT_BC_ARG_SINT,        // signed variable-length small integer
    KT_BC_ARG_CONST,       // unsigned index into the module's constant table
    KT_BC_ARG_CHILD,       // unsigned index into the function's child table
    KT_BC_ARG_CHILD_BYTE,  // child index, then one raw byte (the closure's cell count)
    KT_BC_ARG_SJUMP,       // signed jump offset, 1 or 2 bytes
    KT_BC_ARG_UJUMP,       // unsigned (forward) jump offset, 1 or 2 bytes
    KT_BC_ARG_SJUMP_BYTE,  // signed jump offset, then one raw byte (the unwind count)
    KT_BC_ARG_INVALID,     // the byte is not an opcode
} kt_bc_arg_kind_t;

// Stack effect that depends on the operand; the fixed part is in kt_bc_opcode_info_t.stack.
typedef enum : uint8_t {
    KT_BC_STACK_FIXED,
    KT_BC_STACK_MINUS_N,       // fixed - n (MAKE_CLOSURE, BUILD_TUPLE, ...)
    KT_BC_STACK_PLUS_N,        // fixed + n (UNPACK_SEQUENCE)
    KT_BC_STACK_UNPACK_EX,     // before + after
    KT_BC_STACK_CALL,          // fixed - (n_pos + 2 n_kw)
    KT_BC_STACK_COMP_STORE,    // -1 list/set, -2 dict
} kt_bc_stack_kind_t;

struct kt_bc_opcode_info_t {
    const char *name;           // nullptr: not an opcode
    kt_bc_arg_kind_t arg;
    kt_bc_stack_kind_t stack_kind;
    int8_t stack;               // fixed part of the net change of the value-stack depth
};

namespace kt_bc_detail {
struct opcode_table_t {
    kt_bc_opcode_info_t info[256];
};

constexpr opcode_table_t make_opcode_table() {
    opcode_table_t t{};
    for (auto &e : t.info) {
        e = {nullptr, KT_BC_ARG_INVALID, KT_BC_STACK_FIXED, 0};
    }
    auto set = [&t](uint8_t op, const char *name, kt_bc_arg_kind_t arg, int stack,
                    kt_bc_stack_kind_t kind = KT_BC_STACK_FIXED) {
        t.info[op] = {name, arg, kind, (int8_t)stack};
    };
    set(KT_BC_LOAD_STRING, "LOAD_STRING", KT_BC_ARG_QSTR, 1);
    set(KT_BC_LOAD_NAME, "LOAD_NAME", KT_BC_ARG_QSTR, 1);
    set(KT_BC_LOAD_GLOBAL, "LOAD_GLOBAL", KT_BC_ARG_QSTR, 1);
    set(KT_BC_LOAD_ATTR, "LOAD_ATTR", KT_BC_ARG_QSTR, 0);
    set(KT_BC_LOAD_METHOD, "LOAD_METHOD", KT_BC_ARG_QSTR, 1);
    set(KT_BC_LOAD_SUPER_METHOD, "LOAD_SUPER_METHOD", KT_BC_ARG_QSTR, -1);
    set(KT_BC_STORE_NAME, "STORE_NAME", KT_BC_ARG_QSTR, -1);
    set(KT_BC_STORE_GLOBAL, "STORE_GLOBAL", KT_BC_ARG_QSTR, -1);
    set(KT_BC_STORE_ATTR, "STORE_ATTR", KT_BC_ARG_QSTR, -2);
    set(KT_BC_DELETE_NAME, "DELETE_NAME", KT_BC_ARG_QSTR, 0);
    set(KT_BC_DELETE_GLOBAL, "DELETE_GLOBAL", KT_BC_ARG_QSTR, 0);
    set(KT_BC_IMPORT_NAME, "IMPORT_NAME", KT_BC_ARG_QSTR, -1);
    set(KT_BC_IMPORT_FROM, "IMPORT_FROM", KT_BC_ARG_QSTR, 1);

    set(KT_BC_MAKE_CLOSURE, "MAKE_CLOSURE", KT_BC_ARG_CHILD_BYTE, 1, KT_BC_STACK_MINUS_N);
    set(KT_BC_MAKE_CLOSURE_DEFAULTS, "MAKE_CLOSURE_DEFAULTS", KT_BC_ARG_CHILD_BYTE, -1, KT_BC_STACK_MINUS_N);
    set(KT_BC_LOAD_SMALL_INT, "LOAD_SMALL_INT", KT_BC_ARG_SINT, 1);
    set(KT_BC_LOAD_CONST_OBJ, "LOAD_CONST_OBJ", KT_BC_ARG_CONST, 1);
    set(KT_BC_LOAD_LOCAL, "LOAD_LOCAL", KT_BC_ARG_UINT, 1);
    set(KT_BC_LOAD_CELL, "LOAD_CELL", KT_BC_ARG_UINT, 1);
    set(KT_BC_STORE_LOCAL, "STORE_LOCAL", KT_BC_ARG_UINT, -1);
    set(KT_BC_STORE_CELL, "STORE_CELL", KT_BC_ARG_UINT, -1);
    set(KT_BC_DELETE_LOCAL, "DELETE_LOCAL", KT_BC_ARG_UINT, 0);
    set(KT_BC_DELETE_CELL, "DELETE_CELL", KT_BC_ARG_UINT, 0);
    set(KT_BC_BUILD_TUPLE, "BUILD_TUPLE", KT_BC_ARG_UINT, 1, KT_BC_STACK_MINUS_N);
    set(KT_BC_BUILD_LIST, "BUILD_LIST", KT_BC_ARG_UINT, 1, KT_BC_STACK_MINUS_N);
    set(KT_BC_BUILD_DICT, "BUILD_DICT", KT_BC_ARG_UINT, 1);
    set(KT_BC_BUILD_SET, "BUILD_SET", KT_BC_ARG_UINT, 1, KT_BC_STACK_MINUS_N);
    set(KT_BC_BUILD_SLICE, "BUILD_SLICE", KT_BC_ARG_UINT, 1, KT_BC_STACK_MINUS_N);
    set(KT_BC_COMPREHENSION_STORE, "COMPREHENSION_STORE", KT_BC_ARG_UINT, 0, KT_BC_STACK_COMP_STORE);
    set(KT_BC_UNPACK_SEQUENCE, "UNPACK_SEQUENCE", KT_BC_ARG_UINT, -1, KT_BC_STACK_PLUS_N);
    set(KT_BC_UNPACK_STARRED, "UNPACK_STARRED", KT_BC_ARG_UINT, 0, KT_BC_STACK_UNPACK_EX);
    set(KT_BC_MAKE_FUNCTION, "MAKE_FUNCTION", KT_BC_ARG_CHILD, 1);
    set(KT_BC_MAKE_FUNCTION_DEFAULTS, "MAKE_FUNCTION_DEFAULTS", KT_BC_ARG_CHILD, -1);
    set(KT_BC_CALL_FUNCTION, "CALL_FUNCTION", KT_BC_ARG_UINT, 0, KT_BC_STACK_CALL);
    set(KT_BC_CALL_FUNCTION_STAR, "CALL_FUNCTION_STAR", KT_BC_ARG_UINT, -1, KT_BC_STACK_CALL);
    set(KT_BC_CALL_METHOD, "CALL_METHOD", KT_BC_ARG_UINT, -1, KT_BC_STACK_CALL);
    set(KT_BC_CALL_METHOD_STAR, "CALL_METHOD_STAR", KT_BC_ARG_UINT, -2, KT_BC_STACK_CALL);
    set(KT_BC_CALL_INTRINSIC_1, "CALL_INTRINSIC_1", KT_BC_ARG_UINT, 0);
    set(KT_BC_CALL_INTRINSIC_2, "CALL_INTRINSIC_2", KT_BC_ARG_UINT, -1);

    set(KT_BC_UNWIND_JUMP, "UNWIND_JUMP", KT_BC_ARG_SJUMP_BYTE, 0);
    set(KT_BC_JUMP, "JUMP", KT_BC_ARG_SJUMP, 0);
    set(KT_BC_POP_JUMP_IF_TRUE, "POP_JUMP_IF_TRUE", KT_BC_ARG_SJUMP, -1);
    set(KT_BC_POP_JUMP_IF_FALSE, "POP_JUMP_IF_FALSE", KT_BC_ARG_SJUMP, -1);
    set(KT_BC_JUMP_IF_TRUE_OR_POP, "JUMP_IF_TRUE_OR_POP", KT_BC_ARG_UJUMP, -1);
    set(KT_BC_JUMP_IF_FALSE_OR_POP, "JUMP_IF_FALSE_OR_POP", KT_BC_ARG_UJUMP, -1);
    set(KT_BC_SETUP_WITH, "SETUP_WITH", KT_BC_ARG_UJUMP, 2);
    set(KT_BC_SETUP_EXCEPT, "SETUP_EXCEPT", KT_BC_ARG_UJUMP, 0);
    set(KT_BC_SETUP_FINALLY, "SETUP_FINALLY", KT_BC_ARG_UJUMP, 0);
    set(KT_BC_POP_EXCEPT_JUMP, "POP_EXCEPT_JUMP", KT_BC_ARG_UJUMP, 0);
    set(KT_BC_FOR_ITER, "FOR_ITER", KT_BC_ARG_UJUMP, 1);

    set(KT_BC_LOAD_FALSE, "LOAD_FALSE", KT_BC_ARG_NONE, 1);
    set(KT_BC_LOAD_NONE, "LOAD_NONE", KT_BC_ARG_NONE, 1);
    set(KT_BC_LOAD_TRUE, "LOAD_TRUE", KT_BC_ARG_NONE, 1);
    set(KT_BC_LOAD_NULL, "LOAD_NULL", KT_BC_ARG_NONE, 1);
    set(KT_BC_LOAD_BUILD_CLASS, "LOAD_BUILD_CLASS", KT_BC_ARG_NONE, 1);
    set(KT_BC_LOAD_SUBSCR, "LOAD_SUBSCR", KT_BC_ARG_NONE, -1);
    set(KT_BC_STORE_SUBSCR, "STORE_SUBSCR", KT_BC_ARG_NONE, -3);
    set(KT_BC_DUP_TOP, "DUP_TOP", KT_BC_ARG_NONE, 1);
    set(KT_BC_DUP_TOP_TWO, "DUP_TOP_TWO", KT_BC_ARG_NONE, 2);
    set(KT_BC_POP_TOP, "POP_TOP", KT_BC_ARG_NONE, -1);
    set(KT_BC_ROT_TWO, "ROT_TWO", KT_BC_ARG_NONE, 0);
    set(KT_BC_ROT_THREE, "ROT_THREE", KT_BC_ARG_NONE, 0);
    set(KT_BC_WITH_CLEANUP, "WITH_CLEANUP", KT_BC_ARG_NONE, 2); // the emitter then counts -4
    set(KT_BC_END_FINALLY, "END_FINALLY", KT_BC_ARG_NONE, -1);
    set(KT_BC_GET_ITER, "GET_ITER", KT_BC_ARG_NONE, 0);
    set(KT_BC_GET_ITER_STACK, "GET_ITER_STACK", KT_BC_ARG_NONE, 3);
    set(KT_BC_STORE_MAP, "STORE_MAP", KT_BC_ARG_NONE, -2);
    set(KT_BC_RETURN_VALUE, "RETURN_VALUE", KT_BC_ARG_NONE, -1);
    set(KT_BC_RAISE_LAST, "RAISE_LAST", KT_BC_ARG_NONE, 0);
    set(KT_BC_RAISE_OBJ, "RAISE_OBJ", KT_BC_ARG_NONE, -1);
    set(KT_BC_RAISE_FROM, "RAISE_FROM", KT_BC_ARG_NONE, -2);
    set(KT_BC_YIELD_VALUE, "YIELD_VALUE", KT_BC_ARG_NONE, 0);
    set(KT_BC_YIELD_FROM, "YIELD_FROM", KT_BC_ARG_NONE, -1);
    set(KT_BC_IMPORT_STAR, "IMPORT_STAR", KT_BC_ARG_NONE, -1);

    for (int i = 0; i < 64; ++i) {
        set((uint8_t)(KT_BC_LOAD_SMALL_INT_MULTI + i), "LOAD_SMALL_INT_MULTI", KT_BC_ARG_NONE, 1);
    }
    for (int i = 0; i < KT_BC_LOCAL_MULTI_NUM; ++i) {
        set((uint8_t)(KT_BC_LOAD_LOCAL_MULTI + i), "LOAD_LOCAL_MULTI", KT_BC_ARG_NONE, 1);
        set((uint8_t)(KT_BC_STORE_LOCAL_MULTI + i), "STORE_LOCAL_MULTI", KT_BC_ARG_NONE, -1);
    }
    for (int i = 0; i < KT_BC_UNARY_OP_MULTI_NUM; ++i) {
        set((uint8_t)(KT_BC_UNARY_OP_MULTI + i), "UNARY_OP_MULTI", KT_BC_ARG_NONE, 0);
    }
    for (int i = 0; i < KT_BC_BINARY_OP_MULTI_NUM; ++i) {
        set((uint8_t)(KT_BC_BINARY_OP_MULTI + i), "BINARY_OP_MULTI", KT_BC_ARG_NONE, -1);
    }
    return t;
}
} // namespace kt_bc_detail

inline constexpr kt_bc_detail::opcode_table_t kt_bc_opcode_table = kt_bc_detail::make_opcode_table();

inline constexpr const kt_bc_opcode_info_t &kt_bc_opcode_info(uint8_t op) { return kt_bc_opcode_table.info[op]; }
inline constexpr bool kt_bc_is_opcode(uint8_t op) { return kt_bc_opcode_table.info[op].name != nullptr; }

// Net change of the value-stack depth for op with its decoded operand (the raw operand value:
// a count, a call word n_pos | n_kw << 8, an UNPACK_STARRED word before | after << 8, the
// COMPREHENSION_STORE word, or a closure's cell count).
inline constexpr int kt_bc_stack_effect(uint8_t op, kt_uint_t operand) {
    const kt_bc_opcode_info_t &info = kt_bc_opcode_info(op);
    switch (info.stack_kind) {
        case KT_BC_STACK_MINUS_N:
            return info.stack - (int)operand;
        case KT_BC_STACK_PLUS_N:
            return info.stack + (int)operand;
        case KT_BC_STACK_UNPACK_EX:
            return (int)(operand & 0xff) + (int)((operand >> 8) & 0xff);
        case KT_BC_STACK_CALL:
            return info.stack - (int)(operand & 0xff) - 2 * (int)((operand >> 8) & 0xff);
        case KT_BC_STACK_COMP_STORE:
            return (operand & 3) == KT_BC_COMP_KIND_DICT ? -2 : -1;
        default:
            return info.stack;
    }
}

// Operand value of the folded opcodes.
inline constexpr kt_int_t kt_bc_small_int_multi_value(uint8_t op) { return (kt_int_t)op - 0x80; }
