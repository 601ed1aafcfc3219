// The raw-code record: one per compiled scope, linking its code block to the records of the
// functions defined inside it. Function objects are made from these at run time.
#pragma once

#include "py/bcformat.h"
#include "py/modulecontext.h"

typedef enum : uint8_t {
    KT_CODE_UNUSED = 0,
    KT_CODE_RESERVED = 1, // created, not yet filled
    KT_CODE_BYTECODE = 2,
    // 3-5 are kept for native code kinds, which this system does not produce.
} kt_raw_code_kind_t;

struct kt_raw_code_t {
    uint8_t proto_fun_indicator[2]; // both 0: tells a record apart from a bare code block
    uint8_t kind;                   // kt_raw_code_kind_t
    uint8_t is_generator : 1;
    uint8_t is_async : 1;
    uint8_t is_async_generator : 1;
    const byte *fun_data;           // the code block
    kt_raw_code_t **children;       // indexed by the child index operand
    // Sizes, for tools that walk or write the tree (disassembler, precompiled-file writer).
    uint32_t fun_data_len;
    uint16_t n_children;
};
static_assert(offsetof(kt_raw_code_t, fun_data) == 4);

// A zeroed record of kind RESERVED.
kt_raw_code_t *kt_emit_glue_new_raw_code();
// Fills a record: kind BYTECODE, generator and async bits from the scope flags.
void kt_emit_glue_assign_bytecode(kt_raw_code_t *rc, const byte *code, size_t code_len, kt_raw_code_t **children,
                                  size_t n_children, kt_uint_t scope_flags);

// Function objects from raw code (provided with the function objects). def_args is null or
// points to the two default-argument items (positional tuple or null, keyword dict or null).
kt_obj_t kt_make_function_from_proto_fun(const kt_raw_code_t *rc, const kt_module_context_t *context,
                                         const kt_obj_t *def_args);
// n: bits 0-7 the cell count; bit 8 set when the two default items come before the cells.
kt_obj_t kt_make_closure_from_proto_fun(const kt_raw_code_t *rc, const kt_module_context_t *context, kt_uint_t n,
                                        const kt_obj_t *args);
