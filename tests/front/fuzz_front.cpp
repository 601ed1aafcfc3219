// Fuzz target: arbitrary bytes as a source through the lexer, the parser and the compiler.
// Every outcome is a compiled module or a Python exception; the code blocks of a compiled
// module must be well formed.
#include <cstdint>
#include <cstring>

#include "py/compile.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/parse.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"
#include "tools/ketch-dump/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    config.heap_bytes = 1024 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    // The first byte picks the input kind and the optimisation level, the rest is the source.
    uint8_t mode = size > 0 ? data[0] : 0;
    const char *src = size > 0 ? (const char *)data + 1 : "";
    size_t len = size > 0 ? size - 1 : 0;
    KT_STATE_VM(kt_optimise_value) = (mode >> 2) & 3;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_lexer_t *lex = kt_lexer_new_from_str_len(qstr_from_str("<fuzz>"), src, len, 0);
        kt_parse_tree_t tree = kt_parse(lex, (kt_parse_input_kind_t)(mode % 3));
        kt_module_context_t *context = m_new_obj(kt_module_context_t);
        table_counts_t counts = {0, 0};
        kt_compile_observer_t observer = {&counts, nullptr, record_table_counts};
        kt_raw_code_t *rc = kt_compile_to_raw_code(&tree, qstr_from_str("<fuzz>"), (mode & 0x10) != 0, context,
                                                   &observer);
        verify_raw_code(rc, &context->constants, &counts);
        nlr_pop();
    }
    kt_test_vm_deinit();
    return 0;
}
