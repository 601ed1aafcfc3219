// The code-block verifier: proves that the interpreter can run a tree of code blocks without
// reading or writing outside them, their tables or their frame.
//
// The interpreter trusts its code: operands index tables unchecked, jumps land anywhere, and
// stack slots are read as iterators, cells, finally markers or jump destinations because the
// compiler put them there. Code from a precompiled file has no such guarantee, so every block
// is checked before it can run:
// - the prelude decodes inside the block, with counts that fit the frame;
// - instructions tile the block, every operand is in range, every jump lands on an instruction
//   and no path runs off the end;
// - a walk over every path (with the handler stack, and the paths exceptions, unwinding jumps
//   and returns take) gives each instruction one stack shape; each slot has a kind, so an
//   iterator, a cell, a defaults tuple or a finally marker is consumed only by the opcodes
//   that expect it, and the deepest stack fits the frame beside the locals it uses;
// - a function is made only with what its prelude needs (defaults, closure cells).
#pragma once

#include "py/emitglue.h"

struct kt_bc_verify_tables_t {
    const kt_module_constants_t *constants;
    size_t n_qstr;
    size_t n_obj;
};

// The first fault found: what is wrong, in which block, at which offset of its instructions.
struct kt_bc_verify_fault_t {
    const char *what;
    const kt_raw_code_t *rc;
    size_t offset;
};

// Checks root and every block below it. Returns false with fault filled when a block would not
// run safely. Raises MemoryError when the working tables do not fit the heap.
bool kt_bc_verify(const kt_raw_code_t *root, const kt_bc_verify_tables_t *tables, kt_bc_verify_fault_t *fault);
