// Fuzz target: arbitrary bytes through json.loads. Every outcome is a value or a Python
// exception (ValueError for bad text, RuntimeError for nesting beyond the depth bound or the
// stack); a value read back is written out again with dumps, compact and with the options
// that take other paths (indent, sorted keys, ASCII escapes).
#include <cstdint>

#include "py/nlr.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Kept apart from the entry point, whose buffer argument would be live across the jump.
void loads_then_dumps(kt_obj_t text) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t json = kt_module_get_builtin(KT_QSTR_json, true);
        kt_obj_t value = kt_call_function_1(kt_load_attr(json, KT_QSTR_loads), text);
        kt_obj_t dumps = kt_load_attr(json, KT_QSTR_dumps);
        kt_call_function_1(dumps, value);
        kt_obj_t args[] = {value,
                           kt_obj_new_qstr(KT_QSTR_indent), kt_obj_new_small_int(2),
                           kt_obj_new_qstr(KT_QSTR_sort_keys), kt_const_true,
                           kt_obj_new_qstr(KT_QSTR_ensure_ascii), kt_const_true};
        kt_call_function_n_kw(dumps, 1, 3, args);
        nlr_pop();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    config.heap_bytes = 1024 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    static const uint8_t empty[1] = {0};
    // The driver may pass no buffer at all for the empty input.
    loads_then_dumps(kt_obj_new_bytes(size == 0 ? empty : data, size));
    kt_test_vm_deinit();
    return 0;
}
