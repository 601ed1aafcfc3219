// The pieces of ketch-dump: each prints one view of a source to a print sink.
#pragma once

#include "py/emitglue.h"
#include "py/lexer.h"
#include "py/parse.h"
#include "py/print.h"

// One line per token: line, column, kind and the token's text (escaped).
void dump_tokens(const kt_print_t *print, kt_lexer_t *lex);

typedef enum { DUMP_NOTHING, DUMP_SCOPES, DUMP_DIS } dump_what_t;
// Compiles the tree (consumed) and prints the scopes or the disassembly.
void dump_compiled(const kt_print_t *print, kt_parse_tree_t *tree, qstr source_name, bool is_repl, dump_what_t what);
// The sizes of a compiled module's tables, from the compiler's observer (record_table_counts
// as its tables_done, with a table_counts_t as its data).
struct table_counts_t {
    size_t n_qstr, n_obj;
};
void record_table_counts(void *data, size_t n_qstr, size_t n_obj);
// Checks the code blocks of rc and its children with the verifier; RuntimeError when one would
// not run safely.
void verify_raw_code(const kt_raw_code_t *rc, const kt_module_constants_t *cm, const table_counts_t *counts);
