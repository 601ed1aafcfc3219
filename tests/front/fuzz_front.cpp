// Fuzz target: arbitrary bytes as a source through the lexer, the parser, the compiler and the
// bytecode verifier. Every outcome is a compiled module or a Python exception (SyntaxError,
// MemoryError, RuntimeError for sources too deep or too big); the verifier must accept every
// code block the compiler writes, and a rejection stops the run as a crash does. The seeds are
// hand-written sources and programs from the random program generator.
#include <cstdint>
#include <cstring>

#include "py/compile.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/parse.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    config.heap_bytes = 1024 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    KT_STATE_VM(verify_compiled) = true;
    // The first byte picks the input kind, the optimisation level and the REPL form; the rest
    // is the source.
    const uint8_t mode = size > 0 ? data[0] : 0;
    const char *const src = size > 0 ? (const char *)data + 1 : "";
    const size_t len = size > 0 ? size - 1 : 0;
    KT_STATE_VM(kt_optimise_value) = (mode >> 2) & 3;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_lexer_t *lex = kt_lexer_new_from_str_len(qstr_from_str("<fuzz>"), src, len, 0);
        kt_parse_tree_t tree = kt_parse(lex, (kt_parse_input_kind_t)(mode % 3));
        kt_module_context_t *context = m_new_obj(kt_module_context_t);
        kt_compile_to_raw_code(&tree, qstr_from_str("<fuzz>"), (mode & 0x10) != 0, context, nullptr);
        nlr_pop();
    }
    kt_test_vm_deinit();
    return 0;
}
