// Byte layouts of a code block: operand encodings, the packed prelude and the line-number
// table. Writers (emitter, precompiled-file tools) and readers (interpreter, argument binding,
// traceback lines, disassembler) share these so the two sides cannot disagree.
//
// A code block is: prelude signature, prelude size, code info (name, parameter names, line
// table), cell list, instructions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "py/ktconfig.h"

typedef uint8_t byte;

// ---- Variable-length numbers -------------------------------------------------------------------
// 7-bit groups, most significant first; every byte but the last has bit 7 set.

#define KT_ENCODE_UINT_MAX_BYTES ((sizeof(kt_uint_t) * 8 + 6) / 7)

// Bytes needed for v.
size_t kt_encode_uint_len(kt_uint_t v);
// Writes v at out (which must have room for kt_encode_uint_len(v) bytes); returns the length.
size_t kt_encode_uint(byte *out, kt_uint_t v);
// Signed form: a lead group 0x00 or 0x7f is added when bit 6 of the first group would not be
// the sign.
size_t kt_encode_sint_len(kt_int_t v);
size_t kt_encode_sint(byte *out, kt_int_t v);

inline kt_uint_t kt_decode_uint(const byte **ptr) {
    kt_uint_t v = 0;
    const byte *p = *ptr;
    byte b;
    do {
        b = *p++;
        v = (v << 7) | (b & 0x7f);
    } while (b & 0x80);
    *ptr = p;
    return v;
}

inline kt_int_t kt_decode_sint(const byte **ptr) {
    const byte *p = *ptr;
    kt_uint_t v = (*p & 0x40) ? ~(kt_uint_t)0 : 0; // sign from bit 6 of the first group
    byte b;
    do {
        b = *p++;
        v = (v << 7) | (b & 0x7f);
    } while (b & 0x80);
    *ptr = p;
    return (kt_int_t)v;
}

// Skips a variable-length number without decoding it.
inline const byte *kt_skip_uint(const byte *p) {
    while (*p++ & 0x80) {
    }
    return p;
}

// ---- Jump offsets ---------------------------------------------------------------------------------
// Relative to the address after the operand. One byte, or two with bit 7 of the first set:
// first = bits 0-6 | 0x80, second = bits 7-14. Signed offsets are stored biased by 64 (one byte)
// or 0x4000 (two bytes).

#define KT_JUMP_SIGNED_BIAS_1 (0x40)
#define KT_JUMP_SIGNED_BIAS_2 (0x4000)

inline bool kt_jump_fits_one_byte(kt_int_t offset, bool is_signed) {
    return is_signed ? (offset >= -64 && offset <= 63) : (offset >= 0 && offset <= 127);
}

inline kt_int_t kt_decode_jump(const byte **ptr, bool is_signed) {
    const byte *p = *ptr;
    kt_uint_t v = *p++;
    bool two = (v & 0x80) != 0;
    if (two) {
        v = (v & 0x7f) | ((kt_uint_t)*p++ << 7);
    }
    *ptr = p;
    if (!is_signed) {
        return (kt_int_t)v;
    }
    return (kt_int_t)v - (two ? KT_JUMP_SIGNED_BIAS_2 : KT_JUMP_SIGNED_BIAS_1);
}

// Encodes offset in the given width (1 or 2); returns false when the value does not fit, in
// which case the bytes written are not meaningful.
bool kt_encode_jump(byte *out, kt_int_t offset, bool is_signed, int width);

// ---- Instruction size ------------------------------------------------------------------------------

// Bytes of the whole instruction at ip (opcode and operands); 0 for a byte that is no opcode.
size_t kt_bc_instruction_size(const byte *ip);

// ---- Prelude -----------------------------------------------------------------------------------------

// The values of the prelude signature. n_state here is the number of state words (locals plus
// the deepest value stack); the encoding stores n_state - 1.
struct kt_bc_prelude_sig_t {
    kt_uint_t n_state;
    kt_uint_t n_exc_stack;
    kt_uint_t scope_flags; // only bits 0-4 are stored
    kt_uint_t n_pos_args;
    kt_uint_t n_kwonly_args;
    kt_uint_t n_def_pos_args;
};

// Scope flags stored in the prelude.
#define KT_SCOPE_FLAG_GENERATOR (0x01)
#define KT_SCOPE_FLAG_VARKEYWORDS (0x02)
#define KT_SCOPE_FLAG_VARARGS (0x04)
#define KT_SCOPE_FLAG_DEFKWARGS (0x08)
#define KT_SCOPE_FLAG_ASYNC (0x10)
#define KT_SCOPE_FLAG_ASYNC_GENERATOR (0x20) // an async def with yield: calling it makes an async generator
#define KT_SCOPE_FLAGS_IN_PRELUDE (0x3f)

// Enough for 16-bit counts in every field.
#define KT_PRELUDE_SIG_MAX_BYTES (18)
#define KT_PRELUDE_SIZE_MAX_BYTES (17)

// Writes the signature at out (room for KT_PRELUDE_SIG_MAX_BYTES); returns its length.
size_t kt_bc_encode_prelude_sig(byte *out, const kt_bc_prelude_sig_t *sig);
// Reads a signature; n_state is decoded as the stored value + 1.
void kt_bc_decode_prelude_sig(const byte **ptr, kt_bc_prelude_sig_t *sig);

// The prelude size: code-info bytes and the number of cells.
size_t kt_bc_encode_prelude_size(byte *out, kt_uint_t n_info, kt_uint_t n_cell);
void kt_bc_decode_prelude_size(const byte **ptr, kt_uint_t *n_info, kt_uint_t *n_cell);

// Everything a reader wants from a code block's prelude.
struct kt_bc_prelude_t {
    kt_bc_prelude_sig_t sig;
    kt_uint_t n_info;
    kt_uint_t n_cell;
    const byte *info;       // code-info section: name, parameter names, line table
    const byte *local_names; // the locals table (count, then pairs), or null
    kt_uint_t qualname_prefix_index; // qstr-table index of the qualified name's prefix, or ~0
    bool qualname_is_member;         // the prefix is a class's or comprehension's
    const byte *line_table; // inside the code-info section, after the names
    const byte *info_end;
    const byte *cells;      // n_cell local numbers
    const byte *opcodes;    // the first instruction
    kt_uint_t name_index;   // qstr-table index of the function's name
};

void kt_bc_decode_prelude(const byte *code, kt_bc_prelude_t *prelude);

// ---- Extras of the code-info section ------------------------------------------------------------
// After the parameter names, a zero byte (no line step starts with one) opens the extras: a
// flags number, then the parts it names in this order. KT_BC_EXTRA_QUALNAME (functions inside
// a function or class): the qstr index of the enclosing scope's qualified name, which comes
// before ".<locals>." and the function's name, or before "." with KT_BC_EXTRA_MEMBER (in a
// class or comprehension). KT_BC_EXTRA_LOCALS (functions that call locals() or vars()): the
// count, then per variable its local number times two (plus one when the slot holds a cell)
// and the qstr index of its name.
#define KT_BC_EXTRAS_MARK (0x00)
#define KT_BC_EXTRA_QUALNAME (0x01)
#define KT_BC_EXTRA_LOCALS (0x02)
#define KT_BC_EXTRA_MEMBER (0x04)

// ---- Line-number table ---------------------------------------------------------------------------------
// Steps of (bytes to skip, lines to skip) from offset 0 at line 1. One byte: 0LLBBBBB.
// Two bytes: 1LLLBBBB LLLLLLLL (line bits 8-10 in the first byte).

// Writes a move of bytes_to_skip instruction bytes and lines_to_skip lines, in as many steps as
// it takes; out may be nullptr to only count. Returns the bytes written.
size_t kt_bc_encode_line_step(byte *out, kt_uint_t bytes_to_skip, kt_uint_t lines_to_skip);

// The source line of the instruction at bytecode offset bc_offset, reading the table from
// line_table to end.
size_t kt_bc_line_for_offset(const byte *line_table, const byte *end, size_t bc_offset);
