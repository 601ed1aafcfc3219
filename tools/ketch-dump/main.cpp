// ketch-dump: shows what the front end makes of a source: its tokens, its parse tree, its
// scopes and name kinds, or the disassembly of its compiled code. For tests and debugging.
//
//   ketch-dump (--tokens | --parse | --scopes | --dis | --check) [-O level] [--single | --eval]
//              (-c CODE | FILE...)
//
// --check runs lexer, parser and compiler over each file and prints one verdict line per file.
// An exception is printed with its traceback and makes the exit status 1 (except in --check).
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"
#include "py/parsedump.h"
#include "tools/ketch-dump/dump.h"

namespace {

enum class mode_t_ { tokens, parse, scopes, dis, check };

struct options_t {
    mode_t_ mode = mode_t_::parse;
    kt_parse_input_kind_t input_kind = KT_PARSE_FILE_INPUT;
    size_t optimise = 0;
    const char *code = nullptr;
    char **files = nullptr;
    int n_files = 0;
};

void stdout_strn(void *data, const char *str, size_t len) {
    (void)data;
    fwrite(str, 1, len, stdout);
}
const kt_print_t stdout_print = {nullptr, stdout_strn};

kt_lexer_t *new_lexer(const options_t &opt, const char *file) {
    if (file == nullptr) {
        return kt_lexer_new_from_str_len(qstr_from_str("<string>"), opt.code, strlen(opt.code), 0);
    }
    return kt_lexer_new_from_file(qstr_from_str(file));
}

// The work for one source, inside a catch point set by the caller.
void run_one(const options_t &opt, const char *file) {
    kt_lexer_t *lex = new_lexer(opt, file);
    if (opt.mode == mode_t_::tokens) {
        dump_tokens(&stdout_print, lex);
        kt_lexer_free(lex);
        return;
    }
    kt_parse_tree_t tree = kt_parse(lex, opt.input_kind);
    if (opt.mode == mode_t_::parse) {
        kt_parse_node_print(&stdout_print, tree.root);
        kt_parse_tree_clear(&tree);
        return;
    }
    qstr source = file != nullptr ? qstr_from_str(file) : qstr_from_str("<string>");
    dump_compiled(&stdout_print, &tree, source, opt.input_kind == KT_PARSE_SINGLE_INPUT,
                  opt.mode == mode_t_::scopes ? DUMP_SCOPES : opt.mode == mode_t_::dis ? DUMP_DIS : DUMP_NOTHING);
}

// Runs one source in a fresh instance; returns the exception raised, printed, or null.
bool run_in_instance(const options_t &opt, const char *file, bool verdict_only) {
    kt_test_vm_config_t config;
    config.heap_bytes = 64 * 1024 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    KT_STATE_VM(kt_optimise_value) = opt.optimise;
    bool ok = true;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        run_one(opt, file);
        nlr_pop();
        if (verdict_only) {
            printf("%s: ok\n", file != nullptr ? file : "<string>");
        }
    } else {
        ok = false;
        kt_obj_t exc = (kt_obj_t)(uintptr_t)nlr.ret_val;
        if (verdict_only) {
            printf("%s: ", file != nullptr ? file : "<string>");
            kt_obj_print_helper(&stdout_print, exc, PRINT_EXC);
            size_t n;
            size_t *values;
            kt_obj_exception_get_traceback(exc, &n, &values);
            if (n >= 3) {
                printf(" (line %u)", (unsigned)values[1]);
            }
            printf("\n");
        } else {
            kt_obj_print_exception(&stdout_print, exc);
        }
    }
    fflush(stdout);
    kt_test_vm_deinit();
    return ok;
}

int usage() {
    fprintf(stderr, "usage: ketch-dump (--tokens|--parse|--scopes|--dis|--check) [-O level] [--single|--eval] "
                    "(-c CODE | FILE...)\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    options_t opt;
    int i = 1;
    for (; i < argc; ++i) {
        const char *a = argv[i];
        if (!strcmp(a, "--tokens")) {
            opt.mode = mode_t_::tokens;
        } else if (!strcmp(a, "--parse")) {
            opt.mode = mode_t_::parse;
        } else if (!strcmp(a, "--scopes")) {
            opt.mode = mode_t_::scopes;
        } else if (!strcmp(a, "--dis")) {
            opt.mode = mode_t_::dis;
        } else if (!strcmp(a, "--check")) {
            opt.mode = mode_t_::check;
        } else if (!strcmp(a, "--single")) {
            opt.input_kind = KT_PARSE_SINGLE_INPUT;
        } else if (!strcmp(a, "--eval")) {
            opt.input_kind = KT_PARSE_EVAL_INPUT;
        } else if (!strcmp(a, "-O") && i + 1 < argc) {
            opt.optimise = (size_t)atoi(argv[++i]);
        } else if (!strcmp(a, "-c") && i + 1 < argc) {
            opt.code = argv[++i];
        } else if (a[0] == '-') {
            return usage();
        } else {
            break;
        }
    }
    opt.files = argv + i;
    opt.n_files = argc - i;
    if ((opt.code == nullptr) == (opt.n_files == 0)) {
        return usage();
    }
    if (opt.code != nullptr) {
        bool ok = run_in_instance(opt, nullptr, opt.mode == mode_t_::check);
        return opt.mode == mode_t_::check || ok ? 0 : 1;
    }
    bool all_ok = true;
    for (int f = 0; f < opt.n_files; ++f) {
        all_ok &= run_in_instance(opt, opt.files[f], opt.mode == mode_t_::check);
    }
    return opt.mode == mode_t_::check || all_ok ? 0 : 1;
}
