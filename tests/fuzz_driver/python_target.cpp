// A fuzz target whose work is a Python script (LODESTONE_FUZZ_SCRIPT, read once): each input
// gets a fresh interpreter with the input bound to the name `data` (bytes), then the script
// runs. An exception that the script lets out ends the input like any other; the faults looked
// for are crashes, hangs and sanitizer reports. New targets for modules that read outside data
// are a script and one CMake call (lodestone_add_python_fuzz_target).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "py/lexer.h"
#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"
#include "tests/support/ketch_test_vm.h"

namespace {

std::string script;

// Apart from the entry point, so that no C++ object is alive across the catch point.
void run_script(const uint8_t *data, size_t size) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_dict_t *globals = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(4));
        kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), kt_obj_new_qstr(KT_QSTR___name__),
                          kt_obj_new_qstr(KT_QSTR___main__));
        kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), kt_obj_new_qstr(qstr_from_str("data")), kt_obj_new_bytes(data, size));
        kt_lexer_t *lex = kt_lexer_new_from_str_len(qstr_from_str(LODESTONE_FUZZ_SCRIPT), script.data(), script.size(), 0);
        kt_parse_compile_execute(lex, KT_PARSE_FILE_INPUT, globals, globals);
        nlr_pop();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    kt_test_printk_quiet = true;
    std::ifstream in(LODESTONE_FUZZ_SCRIPT, std::ios::binary);
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (script.empty()) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", LODESTONE_FUZZ_SCRIPT);
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    config.heap_bytes = 512 * 1024;
    config.pystack_bytes = 16 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    kt_init();
    run_script(data, size);
    kt_deinit();
    kt_test_vm_deinit();
    return 0;
}
