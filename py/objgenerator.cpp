// Generator functions, generator and coroutine instances.

#include "py/objgenerator.h"

#include "py/misc.h"

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

// Turns a call of a generator or coroutine function into a heap object that holds a whole bytecode
// frame, then steps that frame on demand. The wrapper types' call slot builds the instance without
// running its body. Iteration, send, throw and close all go through kt_obj_gen_resume, which runs
// the frame to its next yield, return or exception. Two fields carry the state between steps:
// pend_exc tells running from idle and may hold an exception to inject, and a null ip in the code
// state marks a finished body.
kt_obj_gen_instance_t *gen_obj(kt_obj_t o) { return (kt_obj_gen_instance_t *)KT_OBJ_TO_PTR(o); }

} // namespace

// Decodes the prelude for the frame's size, allocates the instance with that frame inline, and
// binds the arguments into it. No bytecode of the body is executed here.
kt_obj_t kt_obj_gen_new_instance(const kt_obj_type_t *type, kt_obj_t fun_in, size_t n_args, size_t n_kw,
                                 const kt_obj_t *args) {
    const kt_obj_fun_bc_t *fun = (const kt_obj_fun_bc_t *)KT_OBJ_TO_PTR(fun_in);
    const byte *ip = fun->bytecode;
    kt_bc_prelude_sig_t sig;
    kt_bc_decode_sig(&ip, &sig);
    // The computed size covers the code state header as well, which the instance struct already
    // contains, so only the trailing part is extra.
    size_t extra = kt_code_state_size(sig.n_state, sig.n_exc_stack) - sizeof(kt_code_state_t);
    kt_obj_gen_instance_t *o = kt_obj_malloc_var(kt_obj_gen_instance_t, uint8_t, extra, type);
    o->pend_exc = kt_const_none;
    o->code_state.fun_bc = fun;
    o->code_state.n_state = (uint16_t)sig.n_state;
    kt_setup_code_state_after_sig(&o->code_state, &sig, ip, n_args, n_kw, args);
    return KT_OBJ_FROM_PTR(o);
}

namespace {

kt_obj_t gen_wrap_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    return kt_obj_gen_new_instance(&kt_type_gen_instance, self, n_args, n_kw, args);
}

kt_obj_t coro_wrap_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    return kt_obj_gen_new_instance(&kt_type_coro_instance, self, n_args, n_kw, args);
}

void gen_wrap_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<function %q at %p>", kt_obj_fun_get_name(self), KT_OBJ_TO_PTR(self));
}

// Before the first step the stack pointer sits one below state[0], as the stack is empty. A body
// paused at a yield has that yield's slot on top, so sp differs.
bool gen_has_started(const kt_obj_gen_instance_t *gen) { return gen->code_state.sp != gen->code_state.state - 1; }

// Resumes and turns the outcome into a value or a raise. At the end, with raise_stop the
// return value travels in StopIteration; otherwise it goes to stop_iteration_arg and the
// result is KT_OBJ_NULL (end of iteration).
kt_obj_t gen_resume_and_raise(kt_obj_t self, kt_obj_t send_value, kt_obj_t throw_value, bool raise_stop) {
    kt_obj_t ret;
    switch (kt_obj_gen_resume(self, send_value, throw_value, &ret)) {
        case KT_VM_RETURN_YIELD:
            return ret;
        case KT_VM_RETURN_NORMAL:
            // A None result becomes a null argument, so a body that just ends raises StopIteration
            // without a value, while return 5 raises it with 5.
            if (raise_stop) {
                kt_raise_StopIteration(ret == kt_const_none ? KT_OBJ_NULL : ret);
            }
            KT_STATE_THREAD(stop_iteration_arg) = ret == kt_const_none ? KT_OBJ_NULL : ret;
            return KT_OBJ_NULL;
        default:
            nlr_raise(ret);
    }
}

kt_obj_t gen_iternext(kt_obj_t self) { return gen_resume_and_raise(self, kt_const_none, KT_OBJ_NULL, false); }

kt_obj_t gen_send(kt_obj_t self, kt_obj_t value) { return gen_resume_and_raise(self, value, KT_OBJ_NULL, true); }
KT_DEFINE_CONST_FUN_OBJ_2(gen_send_obj, gen_send);

kt_obj_t gen_throw(size_t n_args, const kt_obj_t *args) {
    // With throw(type, value) the value wins unless it is None; throw(exc) uses the first
    // argument. A fourth argument is accepted but not read.
    kt_obj_t exc = n_args >= 3 && args[2] != kt_const_none ? args[2] : args[1];
    return gen_resume_and_raise(args[0], kt_const_none, exc, true);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(gen_throw_obj, 2, 4, gen_throw);

kt_obj_t gen_close(kt_obj_t self) {
    // A fresh instance per close: an exception record outside the heap would hold traceback
    // entries the collector cannot see.
    kt_obj_t exit = kt_obj_new_exception(&kt_type_GeneratorExit);
    kt_obj_t ret;
    switch (kt_obj_gen_resume(self, kt_const_none, exit, &ret)) {
        case KT_VM_RETURN_YIELD:
            kt_raise_RuntimeError(KT_ERROR_TEXT("generator ignored GeneratorExit"));
        case KT_VM_RETURN_EXCEPTION:
            if (kt_obj_exception_match(ret, &kt_type_GeneratorExit)) {
                return kt_const_none;
            }
            nlr_raise(ret);
        // The body returned, or had already finished; its return value is dropped.
        default:
            return kt_const_none;
    }
}
KT_DEFINE_CONST_FUN_OBJ_1(gen_close_obj, gen_close);

kt_obj_t gen_pend_throw(kt_obj_t self, kt_obj_t exc) {
    kt_obj_gen_instance_t *gen = gen_obj(self);
    if (gen->pend_exc == KT_OBJ_NULL) {
        kt_raise_ValueError(KT_ERROR_TEXT("generator already executing"));
    }
    // Passing None cancels an exception set earlier, and the caller gets back what was pending,
    // None if nothing was.
    kt_obj_t prev = gen->pend_exc;
    gen->pend_exc = exc;
    return prev;
}
KT_DEFINE_CONST_FUN_OBJ_2(gen_pend_throw_obj, gen_pend_throw);

kt_obj_t coro_await(kt_obj_t self) { return self; }
KT_DEFINE_CONST_FUN_OBJ_1(coro_await_obj, coro_await);

void gen_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_obj_t fun = KT_OBJ_FROM_PTR(gen_obj(self)->code_state.fun_bc);
    kt_printf(print, "<%q object '%q' at %p>", kt_obj_get_type_qstr(self), kt_obj_fun_get_name(fun),
              KT_OBJ_TO_PTR(self));
}

KT_CONSTINIT const kt_rom_map_elem_t gen_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&gen_close_obj)},
    {KT_ROM_QSTR(KT_QSTR_send), KT_ROM_PTR(&gen_send_obj)},
    {KT_ROM_QSTR(KT_QSTR_throw), KT_ROM_PTR(&gen_throw_obj)},
    {KT_ROM_QSTR(KT_QSTR_pend_throw), KT_ROM_PTR(&gen_pend_throw_obj)},
};
KT_DEFINE_CONST_DICT(gen_locals_dict, gen_locals_table);

// Differs from the generator table only by __await__, which returns the coroutine itself, since
// its type already has an iternext slot.
KT_CONSTINIT const kt_rom_map_elem_t coro_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&gen_close_obj)},
    {KT_ROM_QSTR(KT_QSTR_send), KT_ROM_PTR(&gen_send_obj)},
    {KT_ROM_QSTR(KT_QSTR_throw), KT_ROM_PTR(&gen_throw_obj)},
    {KT_ROM_QSTR(KT_QSTR_pend_throw), KT_ROM_PTR(&gen_pend_throw_obj)},
    {KT_ROM_QSTR(KT_QSTR___await__), KT_ROM_PTR(&coro_await_obj)},
};
KT_DEFINE_CONST_DICT(coro_locals_dict, coro_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_gen_wrap, KT_QSTR_generator, KT_TYPE_FLAG_METHOD_BINDS, call, gen_wrap_call, print,
                         gen_wrap_print, attr, kt_obj_fun_bc_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_coro_wrap, KT_QSTR_coroutine, KT_TYPE_FLAG_METHOD_BINDS, call, coro_wrap_call,
                         print, gen_wrap_print, attr, kt_obj_fun_bc_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_gen_instance, KT_QSTR_generator, KT_TYPE_FLAG_ITER_NEXT, iternext, gen_iternext,
                         print, gen_print, locals_dict, &gen_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_coro_instance, KT_QSTR_coroutine, KT_TYPE_FLAG_ITER_NEXT, iternext, gen_iternext,
                         print, gen_print, locals_dict, &coro_locals_dict);

kt_vm_return_kind_t kt_obj_gen_resume(kt_obj_t self_in, kt_obj_t send_value, kt_obj_t throw_value, kt_obj_t *ret_val) {
    kt_cstack_check();
    kt_obj_gen_instance_t *gen = gen_obj(self_in);
    kt_code_state_t *cs = &gen->code_state;
    // A finished body answers with a plain None return, so next() ends at once, send() raises
    // StopIteration and close() does nothing.
    if (cs->ip == nullptr) {
        *ret_val = kt_const_none;
        return KT_VM_RETURN_NORMAL;
    }
    if (gen->pend_exc == KT_OBJ_NULL) {
        kt_raise_ValueError(KT_ERROR_TEXT("generator already executing"));
    }
    if (send_value == KT_OBJ_NULL) {
        send_value = kt_const_none;
    }
    // The slot on top of the stack becomes the result of the paused yield expression. A fresh body
    // has no such slot, hence only None is accepted there.
    if (gen_has_started(gen)) {
        *cs->sp = send_value;
    } else if (send_value != kt_const_none) {
        kt_raise_TypeError(KT_ERROR_TEXT("can't send non-None value to a just-started generator"));
    }
    // An exception left by pend_throw takes precedence over throw_value. It must be read before
    // the next line, which clears it and marks the body as running, so that a nested resume is
    // refused.
    kt_obj_t inject = gen->pend_exc != kt_const_none ? gen->pend_exc : throw_value;
    gen->pend_exc = KT_OBJ_NULL;

    // The body needs the globals of its own module. An exception it raises comes back as a return
    // kind, so the caller's globals are restored on that path too.
    cs->old_globals = kt_globals_get();
    kt_globals_set(kt_obj_fun_bc_get_globals(cs->fun_bc));
    kt_vm_return_kind_t kind = kt_execute_bytecode(cs, inject);
    kt_globals_set(cs->old_globals);
    gen->pend_exc = kt_const_none;

    switch (kind) {
        // The slot stays on the stack for the next sent value; None replaces the yielded object so
        // the paused frame does not keep it alive.
        case KT_VM_RETURN_YIELD:
            *ret_val = *cs->sp;
            *cs->sp = kt_const_none;
            break;
        case KT_VM_RETURN_NORMAL:
            cs->ip = nullptr;
            *ret_val = *cs->sp;
            break;
        default:
            // The VM leaves the exception in state[0]. Clearing ip ends the body for good, so a
            // later resume takes the early return above.
            cs->ip = nullptr;
            *ret_val = cs->state[0];
            // A StopIteration escaping the body would look like a normal end of iteration to the
            // caller, so it is replaced by a RuntimeError; the kind stays an exception.
            if (kt_obj_exception_match(*ret_val, &kt_type_StopIteration)) {
                *ret_val = kt_obj_new_exception_msg(&kt_type_RuntimeError,
                                                    KT_ERROR_TEXT("generator raised StopIteration"));
            }
            break;
    }
    return kind;
}
