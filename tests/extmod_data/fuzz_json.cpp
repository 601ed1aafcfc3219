// Fuzz target: arbitrary bytes through json.loads. Every outcome is a value or a Python
// exception (ValueError for bad text, RuntimeError for nesting deeper than the stack allows);
// a value read back is written out again with dumps.
#include <cstdint>

#include "py/nlr.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "tests/support/ketch_test_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kt_test_vm_config_t config;
    config.heap_bytes = 1024 * 1024;
    config.port_fallback = true;
    kt_test_vm_init(config);
    static const uint8_t empty[1] = {0};
    if (size == 0) {
        data = empty; // the driver may pass no buffer at all for the empty input
    }
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t json = kt_module_get_builtin(KT_QSTR_json, true);
        kt_obj_t value = kt_call_function_1(kt_load_attr(json, KT_QSTR_loads), kt_obj_new_bytes(data, size));
        kt_call_function_1(kt_load_attr(json, KT_QSTR_dumps), value);
        nlr_pop();
    }
    kt_test_vm_deinit();
    return 0;
}
