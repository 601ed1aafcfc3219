// The compiler's own state and the helpers its parts share (driver, statements, expressions).
#pragma once

#include "py/compressed.h"
#include "py/emitglue.h"
#include "py/emitbc.h"
#include "py/parse.h"
#include "py/scope.h"

typedef enum { ASSIGN_STORE = 0, ASSIGN_AUG_LOAD = 1, ASSIGN_AUG_STORE = 2 } assign_kind_t;

struct compiler_t {
    bool is_repl;
    pass_kind_t pass;
    kt_obj_t compile_error; // the first SyntaxError, or null
    size_t compile_error_line;
    size_t node_line; // the line of the node being compiled
    uint16_t next_label;
    uint16_t break_label;    // KT_LABEL_NONE outside a loop
    uint16_t continue_label;
    uint16_t cur_except_level;
    uint16_t break_continue_except_level;
    scope_t *scope_head;
    scope_t *scope_cur;
    emit_t *emit;
    kt_emit_common_t emit_common;
    qstr source_file;
    uint16_t async_with_depth; // nesting of async with blocks in the scope (hidden locals)
    uint16_t except_star_depth; // inside the body of an except* clause: no return there
    scope_t *scope_last;       // the end of the scope list, where discovered scopes go
};

typedef void (*compile_function_t)(compiler_t *comp, kt_parse_node_struct_t *pns);

// ---- Driver and names (compile.cpp) -----------------------------------------------------------

void compile_node(compiler_t *comp, kt_parse_node_t pn);
void compile_generic_all_nodes(compiler_t *comp, kt_parse_node_struct_t *pns);
// Records a SyntaxError at pn unless one is already recorded.
void compile_syntax_error(compiler_t *comp, kt_parse_node_t pn, const compressed_string *msg);
size_t comp_next_label(compiler_t *comp);
scope_t *scope_new_and_link(compiler_t *comp, scope_kind_t kind, kt_parse_node_t pn);

void compile_load_id(compiler_t *comp, qstr qst);
void compile_store_id(compiler_t *comp, qstr qst);
// Makes the __annotations__ dict of a module or class body that annotates names.
void compile_setup_annotations(compiler_t *comp);
void compile_delete_id(compiler_t *comp, qstr qst);
// A store in the scope where a walrus inside a comprehension binds its name.
void compile_store_id_walrus(compiler_t *comp, qstr qst);

// Handler blocks (try, with, except-as) one scope may nest.
#define KT_COMPILE_MAX_NESTED_BLOCKS (127)
void compile_increase_except_level(compiler_t *comp, size_t label, kt_emit_setup_block_kind_t kind);
void compile_decrease_except_level(compiler_t *comp);

// Hidden locals of the compiler (names no source can write), for async with.
qstr compile_hidden_name(unsigned kind, unsigned depth);

// ---- Statements (compile_stmt.cpp) --------------------------------------------------------------

// The loop labels inside an except* clause's body, where break and continue cannot leave.
#define KT_LABEL_EXCEPT_STAR (0xfffe)

void c_assign(compiler_t *comp, kt_parse_node_t pn, assign_kind_t kind);
void c_if_cond(compiler_t *comp, kt_parse_node_t pn, bool jump_if, size_t label);
void compile_suite(compiler_t *comp, kt_parse_node_t pn);

void compile_file_input(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_decorated(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_funcdef(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_expr_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_del_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_pass_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_break_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_continue_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_return_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_yield_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_raise_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_import_name(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_import_from(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_global_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_nonlocal_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_assert_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_async_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_if_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_while_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_for_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_try_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_with_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_classdef(compiler_t *comp, kt_parse_node_struct_t *pns);

// ---- except* (compile_try_star.cpp) -----------------------------------------------------------

// Whether the clauses are except* ones (a SyntaxError when some are and some are not).
bool compile_handlers_are_star(compiler_t *comp, kt_parse_node_t *handlers, size_t n);
// The handler of except* clauses, from the caught exception on the stack to the jump past the
// else part.
void compile_except_star_clauses(compiler_t *comp, kt_parse_node_t *handlers, size_t n, size_t l_end);

// ---- match (compile_match.cpp) ----------------------------------------------------------------

void compile_match_stmt(compiler_t *comp, kt_parse_node_struct_t *pns);

// ---- Expressions (compile_expr.cpp) -------------------------------------------------------------

void compile_namedexpr(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_test_if_expr(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_lambdef(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_or_and_test(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_not_test_2(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_comparison(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_star_expr(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_binary_op_rule(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_binary_op_tokens(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_factor_2(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_power(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_atom_expr_await(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_atom_expr_normal(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_atom_paren(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_atom_bracket(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_atom_brace(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_trailer_paren(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_trailer_bracket(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_trailer_period(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_subscript(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_tuple_rule(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_dictorsetmaker_item(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_yield_expr(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_const_object(compiler_t *comp, kt_parse_node_struct_t *pns);

// Helpers shared between statements and expressions.
void compile_trailer_paren_helper(compiler_t *comp, kt_parse_node_t pn_arglist, bool is_method_call,
                                  size_t n_positional_extra);
// Awaits the value on the stack; the result replaces it.
void compile_await_value(compiler_t *comp);
// Calls the method of the object on the stack and awaits the result.
void compile_await_object_method(compiler_t *comp, qstr method);
void compile_yield_from(compiler_t *comp);
// Compiles a def, lambda or class definition up to the function object on the stack (the
// name is returned for defs and classes).
qstr compile_funcdef_helper(compiler_t *comp, kt_parse_node_struct_t *pns, uint16_t scope_flags);
qstr compile_classdef_helper(compiler_t *comp, kt_parse_node_struct_t *pns);
void compile_make_function(compiler_t *comp, scope_t *scope, size_t n_pos_defaults, size_t n_kw_defaults);
// The element expression and the comp_for of a comprehension node.
void compile_comprehension(compiler_t *comp, kt_parse_node_struct_t *pns, scope_kind_t kind);
void compile_scope_comp_iter(compiler_t *comp, kt_parse_node_struct_t *pns_comp_for, kt_parse_node_t pn_inner_expr,
                             size_t for_depth);
void compile_atom_and_trailers(compiler_t *comp, kt_parse_node_t pn_atom, kt_parse_node_t *trailers, size_t n);
void compile_subscript_index(compiler_t *comp, kt_parse_node_t pn);

// ---- Self-check (compile_verify.cpp) ------------------------------------------------------------

bool kt_compile_verify_enabled();
// Stops the program when the verifier rejects the tree the compiler wrote.
void kt_compile_verify(const kt_raw_code_t *rc, const kt_module_constants_t *constants, size_t n_qstr, size_t n_obj);

// Scope bodies (compile.cpp drives them).
void compile_scope_params(compiler_t *comp, scope_t *scope);
