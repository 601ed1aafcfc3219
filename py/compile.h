// The compiler: a parse tree to bytecode functions.
#pragma once

#include "py/emitglue.h"
#include "py/parse.h"

struct scope_t;

// Lets a tool see the scopes once every name has its kind and slot (ketch-dump --scopes), and
// the sizes of the module's tables (checking and writing code blocks). Either may be null.
struct kt_compile_observer_t {
    void *data;
    void (*scopes_named)(void *data, const scope_t *scope_head);
    void (*tables_done)(void *data, size_t n_qstr, size_t n_obj);
};

// Compiles the tree (consumed in every outcome) into raw code whose tables go into context;
// returns the module's raw code. Raises the first SyntaxError found.
kt_raw_code_t *kt_compile_to_raw_code(kt_parse_tree_t *tree, qstr source_file, bool is_repl,
                                      kt_module_context_t *context, const kt_compile_observer_t *observer);

// The module's function, in a new module context over the current globals.
kt_obj_t kt_compile(kt_parse_tree_t *tree, qstr source_file, bool is_repl);
