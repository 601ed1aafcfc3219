// Method calls on a bus object, and waiting for its lock.

#include "shared-module/fernhill_bus_device/bus_call.h"

#include "py/runtime.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick.h"

namespace {
constexpr size_t max_call_words = 16;
} // namespace

kt_obj_t bus_call(kt_obj_t bus, qstr method, size_t n_args, const kt_obj_t *args, size_t n_kw, const kt_obj_t *kw) {
    kt_obj_t call[max_call_words];
    kt_load_method(bus, method, call);
    size_t at = 2;
    for (size_t i = 0; i < n_args && at < max_call_words; i++) {
        call[at++] = args[i];
    }
    for (size_t i = 0; i < 2 * n_kw && at < max_call_words; i++) {
        call[at++] = kw[i];
    }
    return kt_call_method_n_kw(n_args, n_kw, call);
}

bool bus_lock(kt_obj_t bus) {
    while (!kt_obj_is_true(bus_call(bus, KT_QSTR_try_lock, 0, nullptr, 0, nullptr))) {
        if (kt_hal_is_interrupted()) {
            return false;
        }
        background_callback_run_all();
    }
    return true;
}
