// Generator and coroutine instances: a complete code state inside a heap object, resumed by
// iteration, send, throw and close.
#pragma once

#include "py/bc.h"
#include "py/obj.h"

struct kt_obj_gen_instance_t {
    kt_obj_base_t base;
    // None: suspended or not started; KT_OBJ_NULL: running; otherwise an exception that the
    // next resumption throws (pend_throw).
    kt_obj_t pend_exc;
    kt_code_state_t code_state; // its state array and handler stack follow inline
};

extern const kt_obj_type_t kt_type_gen_instance;
extern const kt_obj_type_t kt_type_coro_instance;

// A suspended instance of type for a call of the generator function fun.
kt_obj_t kt_obj_gen_new_instance(const kt_obj_type_t *type, kt_obj_t fun, size_t n_args, size_t n_kw,
                                 const kt_obj_t *args);

// One step: send_value is stored as the value of the paused yield (KT_OBJ_NULL counts as
// None); throw_value, when not null, is raised at the resume point instead.
kt_vm_return_kind_t kt_obj_gen_resume(kt_obj_t self, kt_obj_t send_value, kt_obj_t throw_value, kt_obj_t *ret_val);

inline bool kt_obj_is_gen_instance(kt_obj_t o) {
    return kt_obj_is_exact_type(o, &kt_type_gen_instance) || kt_obj_is_exact_type(o, &kt_type_coro_instance);
}
