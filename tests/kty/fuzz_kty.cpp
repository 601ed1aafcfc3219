// Fuzz target: arbitrary bytes as a .kty file. Loading ends in a module or a Python exception;
// a module that loads is run, for a bounded number of check points, and must end in its own
// result or an exception, never a crash: the verifier stands between the file and the
// interpreter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "py/objdict.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "tests/kty/kty_support.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Built-ins that reach outside the process (files, the console, new code) are shadowed in the
// module's globals, so a mutation that happens to name them stays inside.
void shadow_outside_world(kt_obj_dict_t *globals) {
    static const char *const names[] = {"open", "input", "exec", "eval", "compile", "__import__", "help"};
    for (const char *name : names) {
        kt_obj_dict_store(KT_OBJ_FROM_PTR(globals), kt_obj_new_qstr(qstr_from_str(name)), kt_const_none);
    }
}

// Most damage to a whole file is refused early; an input that does not start with the magic is
// taken as one code block instead and given a file around it, so that mutations of code (the
// verifier's side of the line) reach the interpreter far more often. The tables hold enough
// names and constants of every type for the indexes of real code blocks.
std::string file_around_code_block(const uint8_t *code, size_t len) {
    static const char *const names[] = {"print", "range", "len", "list", "dict", "str", "int", "tuple", "x", "y", "z",
                                        "a", "b", "c", "i", "n", "append", "items", "keys", "join", "format", "self",
                                        "ValueError", "KeyError", "StopIteration", "__name__", "isinstance", "sorted",
                                        "sum", "min", "max", "iter", "next", "repr", "type", "object", "super", "zip"};
    std::string out = kty_from_hex("4c 06 03 1f");
    auto put_uint = [&out](size_t v) {
        uint8_t buf[8];
        size_t n = 0;
        do {
            buf[n++] = (uint8_t)(v & 0x7f);
            v >>= 7;
        } while (v != 0);
        while (n-- > 0) {
            out.push_back((char)(buf[n] | (n ? 0x80 : 0)));
        }
    };
    put_uint(1 + sizeof(names) / sizeof(names[0]));
    put_uint(6);
    put_uint(2 * KT_QSTR__lt_module_gt_ + 1);
    for (const char *name : names) {
        put_uint(2 * std::strlen(name));
        out.append(name).push_back('\0');
    }
    // A string, bytes, a big integer, a float, a complex and a tuple of two.
    out += kty_from_hex("05 03 61 62 63 00  06 02 00 ff 00  07 0b 31 32 33 34 35 36 37 38 39 30 31"
                        "08 03 31 2e 35  09 02 32 6a  0a 02 07 01 31 05 01 71 00");
    put_uint(len << 3);
    out.append((const char *)code, len);
    return out;
}

size_t n_inputs = 0, n_loaded = 0, n_finished = 0;

void report() {
    std::printf("kty: %zu inputs, %zu loaded and ran, %zu of them to their end or an exception\n", n_inputs, n_loaded,
                n_finished);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    (void)argc;
    (void)argv;
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    config.heap_bytes = 1024 * 1024;
    config.pystack_bytes = 16 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    kt_init();
    ++n_inputs;
    kty_module_t m;
    std::string file = size > 0 && data[0] == 'L' ? std::string((const char *)data, size)
                                                  : file_around_code_block(data, size);
    if (kty_load_bytes(file, &m) == KT_OBJ_NULL) {
        shadow_outside_world(m.context->module.globals);
        ++n_loaded;
        n_finished += kty_run_bounded(m, 200);
    }
    kt_deinit();
    kt_test_vm_deinit();
    return 0;
}
