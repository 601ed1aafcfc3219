// Helpers for the front-end tests.
#include "tests/front/front_support.h"

#include "py/bcverify.h"
#include "py/compile.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/showbc.h"
#include "py/parsedump.h"

// Each test gets its own VM with a 4 MiB heap, which TearDown releases. A fixture whose sources
// need more memory sets up its own configuration, as DeepSource does with 32 MiB.
void FrontTest::SetUp() {
    kt_test_vm_config_t config;
    config.heap_bytes = 4 * 1024 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
}

void FrontTest::TearDown() { kt_test_vm_deinit(); }

// The source goes in by pointer and length, so a NUL byte inside it reaches the lexer instead of
// ending the text. Callers run this inside kt_test_catch, so an exception raised here becomes part
// of their result.
static kt_lexer_t *lexer_for(const std::string &src) {
    return kt_lexer_new_from_str_len(qstr_from_str("<test>"), src.data(), src.size(), 0);
}

std::vector<token_t> lex_all(const std::string &src) {
    std::vector<token_t> out;
    kt_obj_t exc = kt_test_catch([&] {
        kt_lexer_t *lex = lexer_for(src);
        for (;;) {
            // The token is copied before kt_lexer_to_next moves the lexer on, since kind, text and
            // line are all read from the lexer's current state.
            token_t t{lex->tok_kind, "", lex->tok_line};
            switch (lex->tok_kind) {
                case KT_TOKEN_NAME:
                case KT_TOKEN_INTEGER:
                case KT_TOKEN_FLOAT_OR_IMAG:
                case KT_TOKEN_STRING:
                case KT_TOKEN_BYTES:
                    t.text.assign(lex->vstr.buf, lex->vstr.len);
                    break;
                default:
                    break;
            }
            out.push_back(t);
            // The test comes after the push, so END is in the result. The size bound ends the loop
            // at 10001 tokens if END never comes, and the list then has no END.
            if (lex->tok_kind == KT_TOKEN_END || out.size() > 10000) {
                break;
            }
            kt_lexer_to_next(lex);
        }
        kt_lexer_free(lex);
    });
    if (exc != KT_OBJ_NULL) {
        out.push_back({KT_TOKEN_INVALID, exception_text(exc), 0});
    }
    return out;
}

std::vector<kt_token_kind_t> lex_kinds(const std::string &src) {
    std::vector<kt_token_kind_t> kinds;
    for (const token_t &t : lex_all(src)) {
        kinds.push_back(t.kind);
    }
    return kinds;
}

std::string exception_text(kt_obj_t exc) {
    kt_test_capture_t cap;
    kt_obj_print_helper(&cap.print, exc, PRINT_EXC);
    size_t n;
    size_t *values;
    kt_obj_exception_get_traceback(exc, &n, &values);
    // values[1] is the line of the first traceback entry; with fewer than three values there is no
    // entry to read and the suffix is left out.
    if (n >= 3) {
        cap.text += " line " + std::to_string(values[1]);
    }
    return cap.text;
}

std::string parse_text(const std::string &src, kt_parse_input_kind_t kind) {
    kt_test_capture_t cap;
    kt_obj_t exc = kt_test_catch([&] {
        kt_parse_tree_t tree = kt_parse(lexer_for(src), kind);
        kt_parse_node_print(&cap.print, tree.root);
        kt_parse_tree_clear(&tree);
    });
    // An exception replaces whatever was already printed to cap.
    return exc != KT_OBJ_NULL ? exception_text(exc) : cap.text;
}

std::string dis_text(const std::string &src, bool is_prompt_line) {
    kt_test_capture_t cap;
    kt_obj_t exc = kt_test_catch([&] {
        kt_parse_tree_t tree =
            kt_parse(lexer_for(src), is_prompt_line ? KT_PARSE_SINGLE_INPUT : KT_PARSE_FILE_INPUT);
        kt_module_context_t *context = m_new_obj(kt_module_context_t);
        kt_raw_code_t *rc =
            kt_compile_to_raw_code(&tree, qstr_from_str("<test>"), is_prompt_line, context, nullptr);
        kt_bytecode_print(&cap.print, rc, &context->constants);
    });
    return exc != KT_OBJ_NULL ? exception_text(exc) : cap.text;
}

// Observer callback: data is the tables pointer stored first in verifier_verdict's observer. The
// counts start at 0 and must be filled in during compilation, before kt_bc_verify reads the
// tables.
static void record_counts(void *data, size_t n_qstr, size_t n_obj) {
    ((kt_bc_verify_tables_t *)data)->n_qstr = n_qstr;
    ((kt_bc_verify_tables_t *)data)->n_obj = n_obj;
}

std::string verifier_verdict(const std::string &src) {
    const char *verdict = "ok";
    kt_obj_t exc = kt_test_catch([&] {
        kt_parse_tree_t tree = kt_parse(lexer_for(src), KT_PARSE_FILE_INPUT);
        kt_module_context_t *context = m_new_obj(kt_module_context_t);
        kt_bc_verify_tables_t tables = {&context->constants, 0, 0};
        kt_compile_observer_t observer = {&tables, nullptr, record_counts};
        kt_raw_code_t *rc = kt_compile_to_raw_code(&tree, qstr_from_str("<test>"), false, context, &observer);
        kt_bc_verify_fault_t fault;
        if (!kt_bc_verify(rc, &tables, &fault)) {
            verdict = fault.what;
        }
    });
    // An exception takes precedence over verdict, which stays "ok" unless kt_bc_verify returns
    // false.
    return exc != KT_OBJ_NULL ? exception_text(exc) : verdict;
}

std::string compile_error(const std::string &src) {
    kt_obj_t exc = kt_test_catch([&] {
        kt_parse_tree_t tree = kt_parse(lexer_for(src), KT_PARSE_FILE_INPUT);
        kt_module_context_t *context = m_new_obj(kt_module_context_t);
        kt_compile_to_raw_code(&tree, qstr_from_str("<test>"), false, context, nullptr);
    });
    return exc != KT_OBJ_NULL ? exception_text(exc) : "";
}
