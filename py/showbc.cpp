// The disassembler. It reads the same opcode table as the emitter and the interpreter.
#include "py/showbc.h"

#include "py/bc0.h"

// Turns compiled bytecode into readable text. kt_bytecode_print goes through a code block and then
// its children, and print_one decodes a block's prelude, prints the header lines and steps through
// the instructions. The step length comes from kt_bytecode_print_instruction, which decodes the
// operands to print them and returns where it stopped. An operand decoded with the wrong length
// would therefore garble the instructions after it, not just its own line.
static const char *const unary_op_names[] = {"POSITIVE", "NEGATIVE", "INVERT", "NOT"};
// Indexed by op - KT_BC_BINARY_OP_MULTI, so the order must follow the operator numbering: 0 is
// LESS and 9 is INPLACE_OR. The assert below compares the count, not the order.
static const char *const binary_op_names[] = {
    "LESS", "MORE", "EQUAL", "LESS_EQUAL", "MORE_EQUAL", "NOT_EQUAL", "IN", "IS", "EXCEPTION_MATCH",
    "INPLACE_OR", "INPLACE_XOR", "INPLACE_AND", "INPLACE_LSHIFT", "INPLACE_RSHIFT", "INPLACE_ADD",
    "INPLACE_SUBTRACT", "INPLACE_MULTIPLY", "INPLACE_MAT_MULTIPLY", "INPLACE_FLOOR_DIVIDE",
    "INPLACE_TRUE_DIVIDE", "INPLACE_MODULO", "INPLACE_POWER", "OR", "XOR", "AND", "LSHIFT", "RSHIFT", "ADD",
    "SUBTRACT", "MULTIPLY", "MAT_MULTIPLY", "FLOOR_DIVIDE", "TRUE_DIVIDE", "MODULO", "POWER",
};
static_assert(sizeof(binary_op_names) / sizeof(binary_op_names[0]) == KT_BC_BINARY_OP_MULTI_NUM);

// Names in bytecode are indexes into the module's own table, so cm must belong to the code being
// printed.
static qstr qstr_at(const kt_module_constants_t *cm, kt_uint_t index) { return cm->qstr_table[index]; }

const byte *kt_bytecode_print_instruction(const kt_print_t *print, const byte *code_start, const byte *ip,
                                          const kt_module_constants_t *cm) {
    byte op = *ip;
    const kt_bc_opcode_info_t &info = kt_bc_opcode_info(op);
    kt_printf(print, "%4u ", (unsigned)(ip - code_start));
    // Without a table entry the operand length is unknown, so the walk advances by a single byte
    // and still makes progress.
    if (info.name == nullptr) {
        kt_printf(print, "<not an opcode 0x%02x>\n", op);
        return ip + 1;
    }
    kt_print_str(print, info.name);
    const byte *p = ip + 1;
    switch (info.arg) {
        case KT_BC_ARG_NONE:
            // Opcodes in these ranges carry their operand in the opcode byte itself, so p stays at
            // ip + 1. KT_BC_STORE_LOCAL_MULTI + 3, for example, prints 3.
            if (op >= KT_BC_BINARY_OP_MULTI && op < KT_BC_BINARY_OP_MULTI + KT_BC_BINARY_OP_MULTI_NUM) {
                kt_printf(print, " %s", binary_op_names[op - KT_BC_BINARY_OP_MULTI]);
            } else if (op >= KT_BC_UNARY_OP_MULTI && op < KT_BC_UNARY_OP_MULTI + KT_BC_UNARY_OP_MULTI_NUM) {
                kt_printf(print, " %s", unary_op_names[op - KT_BC_UNARY_OP_MULTI]);
            } else if (op >= KT_BC_LOAD_SMALL_INT_MULTI && op < KT_BC_LOAD_LOCAL_MULTI) {
                kt_printf(print, " %d", (int)kt_bc_small_int_multi_value(op));
            } else if (op >= KT_BC_LOAD_LOCAL_MULTI && op < KT_BC_LOAD_LOCAL_MULTI + KT_BC_LOCAL_MULTI_NUM) {
                kt_printf(print, " %u", (unsigned)(op - KT_BC_LOAD_LOCAL_MULTI));
            } else if (op >= KT_BC_STORE_LOCAL_MULTI && op < KT_BC_STORE_LOCAL_MULTI + KT_BC_LOCAL_MULTI_NUM) {
                kt_printf(print, " %u", (unsigned)(op - KT_BC_STORE_LOCAL_MULTI));
            }
            break;
        case KT_BC_ARG_QSTR:
            kt_printf(print, " %q", qstr_at(cm, kt_decode_uint(&p)));
            break;
        case KT_BC_ARG_UINT: {
            kt_uint_t n = kt_decode_uint(&p);
            // The bound keeps the lookup inside the name table; a number beyond it is printed as
            // it is.
            if (op == KT_BC_CALL_INTRINSIC_1 && n < KT_INTRINSIC1_COUNT) {
                kt_printf(print, " %s", kt_bc_intrinsic1_names[n]);
            } else if (op == KT_BC_CALL_INTRINSIC_2 && n < KT_INTRINSIC2_COUNT) {
                kt_printf(print, " %s", kt_bc_intrinsic2_names[n]);
            } else {
                kt_printf(print, " %u", (unsigned)n);
            }
            break;
        }
        case KT_BC_ARG_SINT:
            kt_printf(print, " %d", (int)kt_decode_sint(&p));
            break;
        case KT_BC_ARG_CONST: {
            kt_uint_t index = kt_decode_uint(&p);
            kt_printf(print, " %u ", (unsigned)index);
            kt_obj_print_helper(print, cm->obj_table[index], PRINT_REPR);
            break;
        }
        case KT_BC_ARG_CHILD:
            kt_printf(print, " child %u", (unsigned)kt_decode_uint(&p));
            break;
        case KT_BC_ARG_CHILD_BYTE: {
            // Decoded in its own statement because p must pass the child index before *p++ reads
            // the cell count, and C++ does not fix the order in which call arguments are
            // evaluated.
            unsigned child = (unsigned)kt_decode_uint(&p);
            kt_printf(print, " child %u cells %u", child, (unsigned)*p++);
            break;
        }
        case KT_BC_ARG_SJUMP:
        case KT_BC_ARG_UJUMP: {
            // The offset counts from the end of the operand, where p stands once this line is
            // done. With the operand ending at 13, an offset of 5 prints 18, in the same units as
            // the left column.
            kt_int_t offset = kt_decode_jump(&p, info.arg == KT_BC_ARG_SJUMP);
            kt_printf(print, " %u", (unsigned)(p + offset - code_start));
            break;
        }
        case KT_BC_ARG_SJUMP_BYTE: {
            kt_int_t offset = kt_decode_jump(&p, true);
            // Taken before the target is computed, because this jump counts from after the count
            // byte. The low seven bits are the count, so 0x83 prints count 3.
            byte count = *p++;
            kt_printf(print, " %u count %u%s", (unsigned)(p + offset - code_start), (unsigned)(count & 0x7f),
                      (count & KT_BC_UNWIND_JUMP_DROP_FOR_ITER) ? " drop-iter" : "");
            break;
        }
        case KT_BC_ARG_INVALID:
            break;
    }
    kt_print_str(print, "\n");
    return p;
}

static void print_one(const kt_print_t *print, const kt_raw_code_t *rc, const kt_module_constants_t *cm) {
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(rc->fun_data, &prelude);
    const kt_bc_prelude_sig_t &sig = prelude.sig;
    kt_printf(print, "code %q: state %u exc %u flags 0x%02x args %u kwonly %u defaults %u\n",
              qstr_at(cm, prelude.name_index), (unsigned)sig.n_state, (unsigned)sig.n_exc_stack,
              (unsigned)sig.scope_flags, (unsigned)sig.n_pos_args, (unsigned)sig.n_kwonly_args,
              (unsigned)sig.n_def_pos_args);
    const byte *p = prelude.info;
    // Steps over the number that opens the info block; the parameter names come next and are read
    // in sequence, as decoding moves p.
    kt_decode_uint(&p);
    kt_uint_t n_params = sig.n_pos_args + sig.n_kwonly_args;
    if (n_params > 0) {
        kt_print_str(print, "  params:");
        for (kt_uint_t i = 0; i < n_params; ++i) {
            kt_printf(print, " %q", qstr_at(cm, kt_decode_uint(&p)));
        }
        kt_print_str(print, "\n");
    }
    if (prelude.n_cell > 0) {
        kt_print_str(print, "  cells:");
        for (kt_uint_t i = 0; i < prelude.n_cell; ++i) {
            kt_printf(print, " %u", (unsigned)prelude.cells[i]);
        }
        kt_print_str(print, "\n");
    }
    const byte *end = rc->fun_data + rc->fun_data_len;
    size_t last_line = 0;
    for (const byte *ip = prelude.opcodes; ip < end;) {
        // Offsets count from the first opcode, not from fun_data, for the line table and the
        // printed column alike.
        size_t line = kt_bc_line_for_offset(prelude.line_table, prelude.info_end, (size_t)(ip - prelude.opcodes));
        if (line != last_line) {
            kt_printf(print, "  line %u\n", (unsigned)line);
            last_line = line;
        }
        ip = kt_bytecode_print_instruction(print, prelude.opcodes, ip, cm);
    }
}

// Children are printed with their parent's cm because the tables belong to the module. The
// recursion goes as deep as functions are nested.
void kt_bytecode_print(const kt_print_t *print, const kt_raw_code_t *rc, const kt_module_constants_t *cm) {
    print_one(print, rc, cm);
    for (size_t i = 0; i < rc->n_children; ++i) {
        kt_print_str(print, "\n");
        kt_bytecode_print(print, rc->children[i], cm);
    }
}
