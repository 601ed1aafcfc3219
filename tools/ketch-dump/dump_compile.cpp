// ketch-dump --scopes and --dis: what the compiler decided and what it wrote.
#include "py/compile.h"
#include "py/misc.h"
#include "py/scope.h"
#include "py/showbc.h"
#include "py/parsedump.h"
#include "tools/ketch-dump/dump.h"

// Compiles a parse tree and prints either its scopes or its bytecode. The scopes are printed by an
// observer callback while the compiler runs, whereas the disassembly is printed from the finished
// raw code. A second callback records the table sizes, which the verifier needs at the end.
static const char *const scope_kind_names[] = {"module", "class", "lambda", "listcomp",
                                               "dictcomp", "setcomp", "genexpr", "function"};
// Indexed by id->kind, so the order must match the enum; the last three are the kinds that have a
// slot number.
static const char *const id_kind_names[] = {"undecided", "global_implicit", "global_implicit_assigned",
                                            "global_explicit", "local", "cell", "free"};

// The observer has one data pointer for both callbacks, so the print sink and the counts travel
// together.
struct scopes_print_t {
    const kt_print_t *print;
    table_counts_t counts;
};

static void tables_done(void *data, size_t n_qstr, size_t n_obj) {
    record_table_counts(&((scopes_print_t *)data)->counts, n_qstr, n_obj);
}

// One block per scope: kind, name, line, then each name with its kind and slot.
static void print_scopes(void *data, const scope_t *scope) {
    const kt_print_t *print = ((scopes_print_t *)data)->print;
    for (const scope_t *s = scope; s != nullptr; s = s->next) {
        size_t line = KT_PARSE_NODE_IS_STRUCT(s->pn) ? KT_PARSE_NODE_STRUCT(s->pn)->source_line : 1;
        kt_printf(print, "scope %s %q line %u locals %u args %u kwonly %u flags 0x%02x\n",
                  scope_kind_names[s->kind], s->simple_name, (unsigned)line, (unsigned)s->num_locals,
                  (unsigned)s->num_pos_args, (unsigned)s->num_kwonly_args, (unsigned)s->scope_flags);
        for (size_t i = 0; i < s->id_info_len; ++i) {
            const id_info_t *id = &s->id_info[i];
            size_t len;
            const char *name = qstr_data(id->qst, &len);
            kt_print_str(print, "  ");
            kt_print_escaped(print, name, len);
            kt_printf(print, " %s", id_kind_names[id->kind]);
            if (id->flags & ID_FLAG_IS_PARAM) {
                kt_print_str(print, " param");
            }
            // Relies on the enum order: local, cell and free come last, and the kinds before them
            // have no slot to print.
            if (id->kind >= ID_INFO_KIND_LOCAL) {
                kt_printf(print, " %u", (unsigned)id->local_num);
            }
            kt_print_str(print, "\n");
        }
    }
}

void dump_compiled(const kt_print_t *print, kt_parse_tree_t *tree, qstr source_name, bool is_repl, dump_what_t what) {
    kt_module_context_t *context = m_new_obj(kt_module_context_t);
    scopes_print_t sp = {print, {0, 0}};
    // tables_done is set for every choice of output, because the verifier below uses the counts
    // even when nothing is printed.
    kt_compile_observer_t observer = {&sp, what == DUMP_SCOPES ? print_scopes : nullptr, tables_done};
    kt_raw_code_t *rc = kt_compile_to_raw_code(tree, source_name, is_repl, context, &observer);
    // The listing comes first, so code the verifier refuses can still be read.
    if (what == DUMP_DIS) {
        kt_bytecode_print(print, rc, &context->constants);
    }
    verify_raw_code(rc, &context->constants, &sp.counts);
}
