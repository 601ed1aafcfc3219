// The verifier's pieces: the per-block checks of the prelude and the instruction stream
// (bcverify_block.cpp) and the walk over every path (bcverify_flow.cpp).
#pragma once

#include "py/bcformat.h"
#include "py/bcverify.h"

// One verification: the tables and where the first fault goes.
struct kt_bcv_t {
    const kt_bc_verify_tables_t *tables;
    kt_bc_verify_fault_t *fault;
    const kt_raw_code_t *rc; // the block being checked
};

// Records the fault and leaves the verification (through a catch point of kt_bc_verify).
[[noreturn]] void kt_bcv_fail(kt_bcv_t *v, const char *what, size_t offset);

// What the checks of one block found.
struct kt_bcv_block_t {
    const kt_raw_code_t *rc;
    kt_bc_prelude_sig_t sig;
    const byte *code;  // the first instruction
    size_t len;        // bytes of instructions
    size_t n_free;     // leading parameters named "*": the cells a closure passes in
    size_t n_locals;   // one more than the highest local number the block uses
    uint8_t *is_cell;  // per local number below n_state: the slot holds a cell
    uint8_t *leader;   // per instruction offset: 1 where an instruction starts, 2 where a path joins
};

// Checks the prelude, the tiling of the instructions and every operand that needs no stack
// shape; fills b. Children are looked at later (kt_bcv_child_summary), once every block of
// the tree has passed this check.
void kt_bcv_check_block(kt_bcv_t *v, const kt_raw_code_t *rc, kt_bcv_block_t *b);

// A decoded instruction of a block that passed kt_bcv_check_block.
struct kt_bcv_insn_t {
    uint8_t op;
    uint8_t extra;   // the byte after a child index or a jump: cell count, unwind count
    kt_uint_t arg;   // the unsigned operand (index, count, local number)
    kt_int_t sarg;   // the signed operand of LOAD_SMALL_INT
    size_t size;
    size_t target;   // where a jump goes, as an offset into the instructions
};
void kt_bcv_decode(const kt_bcv_block_t *b, size_t offset, kt_bcv_insn_t *insn);

// What making a function from a child needs (a child that passed kt_bcv_check_block).
struct kt_bcv_child_t {
    size_t n_def_pos_args;
    bool has_kw_defaults;
    size_t n_free;
};
void kt_bcv_child_summary(const kt_bcv_t *v, const kt_raw_code_t *child, kt_bcv_child_t *out);

// Walks every path of the block; fails on a stack shape the interpreter cannot run.
void kt_bcv_check_flow(kt_bcv_t *v, const kt_bcv_block_t *b);
