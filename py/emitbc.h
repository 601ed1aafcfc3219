// The bytecode emitter: what the compiler calls to write a scope's code block.
//
// Each scope is emitted in passes: 2 sizes the value stack, 3 sizes the code, 4 writes it and
// runs again until the jump sizes are stable. Offsets are counted the same way in every pass;
// bytes are stored only in pass 4.
#pragma once

#include "py/objlist.h"
#include "py/scope.h"

typedef enum {
    KT_PASS_SCOPE = 1,
    KT_PASS_STACK_SIZE = 2,
    KT_PASS_CODE_SIZE = 3,
    KT_PASS_EMIT = 4,
} pass_kind_t;

// Shared by the compiler and the emitter for the whole module.
struct kt_emit_common_t {
    pass_kind_t pass;
    uint16_t ct_cur_child;      // next child index of the scope being emitted
    kt_raw_code_t **children;   // that scope's child table (filled in pass 4)
    // qstr -> its index in the module's qstr table: open addressing, at most half full, each
    // slot qstr << 16 | index, 0 when empty (qstr 0 is never a name).
    uint32_t *qstr_slots;
    size_t qstr_slots_alloc;    // a power of two
    kt_obj_t const_obj_list;    // the module's constant table, as a list
    size_t n_qstr;              // entries of the qstr table so far
};

// The label that means "none"; a for loop's break label carries the flag.
#define KT_LABEL_NONE (0xffff)
#define KT_LABEL_FOR_FLAG (0x8000)

struct emit_t {
    byte dummy_data[KT_PRELUDE_SIG_MAX_BYTES]; // where suppressed and size-only writes go
    pass_kind_t pass;
    bool suppress;
    int stack_size;
    kt_emit_common_t *emit_common;
    scope_t *scope;
    size_t last_source_line_offset;
    size_t last_source_line;
    size_t max_num_labels;
    size_t *label_offsets;
    size_t code_info_offset;
    size_t code_info_size;
    size_t bytecode_offset;
    size_t bytecode_size;
    byte *code_base;
    size_t code_base_alloc;
    bool overflow;          // a jump did not fit its two-byte field
    bool write_beyond;      // a pass-4 write fell outside the block: it must be enlarged
    bool force_long_jumps;  // every jump takes two bytes (stops a layout that keeps changing)
    size_t n_emit_runs;     // pass-4 runs of this scope
    kt_uint_t n_info;
    kt_uint_t n_cell;
    kt_uint_t n_info_written; // the prelude size written at the start of this pass
    kt_uint_t n_cell_written;
    size_t info_start;
};

// ---- Module tables -------------------------------------------------------------------------------

void kt_emit_common_init(kt_emit_common_t *common, qstr source_file);
// The qstr-table index of qst, assigned on first use.
size_t kt_emit_common_use_qstr(kt_emit_common_t *common, qstr qst);
// The constant-table index of obj; equal constants share an entry (0.0 and -0.0 do not).
size_t kt_emit_common_use_const_obj(kt_emit_common_t *common, kt_obj_t obj);
// The qstr numbers in index order, as the module's qstr table (a new heap block).
uint16_t *kt_emit_common_qstr_table(kt_emit_common_t *common);

// ---- Life cycle ----------------------------------------------------------------------------------

emit_t *emit_bc_new(kt_emit_common_t *common);
void emit_bc_set_max_num_labels(emit_t *emit, size_t max_num_labels);
void emit_bc_free(emit_t *emit);

void kt_emit_bc_start_pass(emit_t *emit, pass_kind_t pass, scope_t *scope);
// True when the scope's pass is complete; false when pass 4 must run again.
bool kt_emit_bc_end_pass(emit_t *emit);

// ---- Without code ----------------------------------------------------------------------------------

void kt_emit_bc_adjust_stack_size(emit_t *emit, int delta);
void kt_emit_bc_set_source_line(emit_t *emit, size_t line);
void kt_emit_bc_label_assign(emit_t *emit, size_t label);
void kt_emit_bc_start_except_handler(emit_t *emit);
void kt_emit_bc_end_except_handler(emit_t *emit);

// ---- One operation per opcode family -----------------------------------------------------------------

typedef enum { KT_EMIT_IDOP_LOCAL_FAST = 0, KT_EMIT_IDOP_LOCAL_DEREF = 1 } kt_emit_local_kind_t;
typedef enum { KT_EMIT_IDOP_GLOBAL_NAME = 0, KT_EMIT_IDOP_GLOBAL_GLOBAL = 1 } kt_emit_global_kind_t;
typedef enum { KT_EMIT_ATTR_LOAD = 0, KT_EMIT_ATTR_STORE = 1, KT_EMIT_ATTR_DELETE = 2 } kt_emit_attr_kind_t;
typedef enum { KT_EMIT_SUBSCR_LOAD = 0, KT_EMIT_SUBSCR_STORE = 1, KT_EMIT_SUBSCR_DELETE = 2 } kt_emit_subscr_kind_t;
typedef enum {
    KT_EMIT_SETUP_BLOCK_WITH = 0,
    KT_EMIT_SETUP_BLOCK_EXCEPT = 1,
    KT_EMIT_SETUP_BLOCK_FINALLY = 2,
} kt_emit_setup_block_kind_t;
typedef enum {
    KT_EMIT_BUILD_TUPLE = 0,
    KT_EMIT_BUILD_LIST = 1,
    KT_EMIT_BUILD_MAP = 2,
    KT_EMIT_BUILD_SET = 3,
    KT_EMIT_BUILD_SLICE = 4,
} kt_emit_build_kind_t;
typedef enum { KT_EMIT_YIELD_VALUE = 0, KT_EMIT_YIELD_FROM = 1 } kt_emit_yield_kind_t;
typedef enum { KT_EMIT_IMPORT_NAME = 0, KT_EMIT_IMPORT_FROM = 1, KT_EMIT_IMPORT_STAR = 2 } kt_emit_import_kind_t;

#define KT_EMIT_STAR_FLAG_SINGLE (0x01)
#define KT_EMIT_STAR_FLAG_DOUBLE (0x02)

void kt_emit_bc_load_const_tok(emit_t *emit, kt_token_kind_t tok);
void kt_emit_bc_load_const_small_int(emit_t *emit, kt_int_t arg);
void kt_emit_bc_load_const_str(emit_t *emit, qstr qst);
void kt_emit_bc_load_const_obj(emit_t *emit, kt_obj_t obj);
void kt_emit_bc_load_null(emit_t *emit);
void kt_emit_bc_load_local(emit_t *emit, qstr qst, size_t local_num, kt_emit_local_kind_t kind);
void kt_emit_bc_load_global(emit_t *emit, qstr qst, kt_emit_global_kind_t kind);
void kt_emit_bc_load_method(emit_t *emit, qstr qst, bool is_super);
void kt_emit_bc_load_build_class(emit_t *emit);
void kt_emit_bc_store_local(emit_t *emit, qstr qst, size_t local_num, kt_emit_local_kind_t kind);
void kt_emit_bc_store_global(emit_t *emit, qstr qst, kt_emit_global_kind_t kind);
void kt_emit_bc_delete_local(emit_t *emit, qstr qst, size_t local_num, kt_emit_local_kind_t kind);
void kt_emit_bc_delete_global(emit_t *emit, qstr qst, kt_emit_global_kind_t kind);
void kt_emit_bc_attr(emit_t *emit, qstr qst, kt_emit_attr_kind_t kind);
void kt_emit_bc_subscr(emit_t *emit, kt_emit_subscr_kind_t kind);
void kt_emit_bc_dup_top(emit_t *emit);
void kt_emit_bc_dup_top_two(emit_t *emit);
void kt_emit_bc_pop_top(emit_t *emit);
void kt_emit_bc_rot_two(emit_t *emit);
void kt_emit_bc_rot_three(emit_t *emit);
void kt_emit_bc_jump(emit_t *emit, size_t label);
void kt_emit_bc_pop_jump_if(emit_t *emit, bool cond, size_t label);
void kt_emit_bc_jump_if_or_pop(emit_t *emit, bool cond, size_t label);
void kt_emit_bc_unwind_jump(emit_t *emit, size_t label, size_t except_depth);
void kt_emit_bc_setup_block(emit_t *emit, size_t label, kt_emit_setup_block_kind_t kind);
void kt_emit_bc_with_cleanup(emit_t *emit, size_t label);
void kt_emit_bc_end_finally(emit_t *emit);
void kt_emit_bc_get_iter(emit_t *emit, bool use_stack);
void kt_emit_bc_for_iter(emit_t *emit, size_t label);
void kt_emit_bc_for_iter_end(emit_t *emit);
void kt_emit_bc_pop_except_jump(emit_t *emit, size_t label, bool within_exc_handler);
void kt_emit_bc_unary_op(emit_t *emit, kt_unary_op_t op);
void kt_emit_bc_binary_op(emit_t *emit, kt_binary_op_t op);
void kt_emit_bc_build(emit_t *emit, size_t n_args, kt_emit_build_kind_t kind);
void kt_emit_bc_store_map(emit_t *emit);
void kt_emit_bc_store_comp(emit_t *emit, scope_kind_t kind, size_t collection_stack_index);
void kt_emit_bc_unpack_sequence(emit_t *emit, size_t n_args);
void kt_emit_bc_unpack_ex(emit_t *emit, size_t n_left, size_t n_right);
void kt_emit_bc_make_function(emit_t *emit, scope_t *scope, size_t n_pos_defaults, size_t n_kw_defaults);
void kt_emit_bc_make_closure(emit_t *emit, scope_t *scope, size_t n_closed_over, size_t n_pos_defaults,
                             size_t n_kw_defaults);
void kt_emit_bc_call_function(emit_t *emit, size_t n_positional, size_t n_keyword, unsigned star_flags);
void kt_emit_bc_call_method(emit_t *emit, size_t n_positional, size_t n_keyword, unsigned star_flags);
void kt_emit_bc_call_intrinsic_1(emit_t *emit, unsigned intrinsic);
void kt_emit_bc_call_intrinsic_2(emit_t *emit, unsigned intrinsic);
void kt_emit_bc_return_value(emit_t *emit);
void kt_emit_bc_raise_varargs(emit_t *emit, size_t n_args);
void kt_emit_bc_yield(emit_t *emit, kt_emit_yield_kind_t kind);
void kt_emit_bc_import(emit_t *emit, qstr qst, kt_emit_import_kind_t kind);
