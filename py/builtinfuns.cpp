// Built-in functions of the builtins module.

#include "py/builtins.h"
#include "py/objexcept.h"
#include "py/runtime.h"

namespace {

kt_obj_t builtin_next(kt_obj_t iter) {
    // The end comes back as null, with any value for the exception left in the thread state, from
    // where the raise below takes it.
    kt_obj_t value = kt_iternext_allow_raise(iter);
    if (value == KT_OBJ_NULL) {
        kt_raise_StopIteration(KT_STATE_THREAD(stop_iteration_arg));
    }
    return value;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_next_obj, builtin_next);
