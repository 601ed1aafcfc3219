// Async generators: an async def with yield. The instance is a generator whose own yields
// carry a marked value; the awaitables its __anext__, asend, athrow and aclose return drive it
// one step at a time, passing what its awaits yield on to the event loop and ending with the
// marked value (as StopIteration), or with StopAsyncIteration when the generator ends.

#include "py/objasyncgen.h"

#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objgenerator.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"

namespace {

// Marks a value as coming from the generator's own yield. finish_step tells the two sorts of yield
// apart by this type alone: a wrapped value ends the step, an unwrapped one belongs to an await
// and goes to the event loop.
struct wrapped_t {
    kt_obj_base_t base;
    kt_obj_t value;
};

// Decides both what the first resumption does (send or throw) and how the generator's reaction is
// read: a plain return is StopAsyncIteration for ASEND and ATHROW, but success for ACLOSE.
enum kind_t : uint8_t { ASEND, ATHROW, ACLOSE };
// RUNNING also covers the time a step is suspended between two resumptions. DONE is final: nothing
// moves a step out of it.
enum state_t : uint8_t { FRESH, RUNNING, DONE };

// What __anext__, asend, athrow and aclose return: one awaited step of the generator.
struct step_t {
    kt_obj_base_t base;
    kt_obj_t gen;
    kt_obj_t value; // the value to send, or the exception to throw
    uint8_t kind;
    uint8_t state;
};

step_t *step_obj(kt_obj_t o) { return (step_t *)KT_OBJ_TO_PTR(o); }

// Only records the request. The generator does not move until the step is first resumed, so a step
// that is never awaited has no effect on it.
kt_obj_t new_step(const kt_obj_type_t *type, kt_obj_t gen, kt_obj_t value, kind_t kind) {
    step_t *s = kt_obj_malloc(step_t, type);
    s->gen = gen;
    s->value = value;
    s->kind = kind;
    s->state = FRESH;
    return KT_OBJ_FROM_PTR(s);
}

bool is_wrapped(kt_obj_t o) { return kt_obj_is_obj(o) && kt_obj_get_type(o) == &kt_type_async_gen_wrapped_value; }

// The outcome of one resumption: a value for the event loop, or the end of the step (the
// generator's yielded value travels in StopIteration, through stop_iteration_arg when null is
// returned for iteration).
kt_obj_t finish_step(step_t *s, kt_vm_return_kind_t kind, kt_obj_t ret, bool for_iteration) {
    // The state stays RUNNING here, so the next send or throw goes straight to the waiting await
    // instead of starting the request again.
    if (kind == KT_VM_RETURN_YIELD && !is_wrapped(ret)) {
        return ret; // an await inside the generator waits
    }
    // Set before the branches below because several of them raise, and the step must be spent on
    // those paths too.
    s->state = DONE;
    if (kind == KT_VM_RETURN_YIELD) {
        // The generator caught the GeneratorExit and yielded again, so it has not closed.
        if (s->kind == ACLOSE) {
            kt_raise_RuntimeError(KT_ERROR_TEXT("async generator ignored GeneratorExit"));
        }
        ret = ((wrapped_t *)KT_OBJ_TO_PTR(ret))->value;
    } else if (kind == KT_VM_RETURN_NORMAL) {
        // The body ran to its end. For __anext__ this is what stops an async for loop.
        if (s->kind != ACLOSE) {
            nlr_raise(kt_obj_new_exception(&kt_type_StopAsyncIteration));
        }
        ret = kt_const_none;
    } else if (s->kind == ACLOSE && (kt_obj_exception_match(ret, &kt_type_GeneratorExit) ||
                                     kt_obj_exception_match(ret, &kt_type_StopAsyncIteration))) {
        ret = kt_const_none; // closed as asked
    } else {
        // Whatever else escaped the body, a ValueError for example, reaches the awaiting code
        // unchanged.
        nlr_raise(ret);
    }
    // Iteration reports its end by returning null with the result left in thread state, so no
    // exception is raised. None becomes null in both forms, meaning no argument.
    if (for_iteration) {
        KT_STATE_THREAD(stop_iteration_arg) = ret == kt_const_none ? KT_OBJ_NULL : ret;
        return KT_OBJ_NULL;
    }
    kt_raise_StopIteration(ret == kt_const_none ? KT_OBJ_NULL : ret);
}

// Shared path of iteration, send and throw. A null thrown means send; for_iteration only selects
// how finish_step reports the end.
kt_obj_t step_resume(kt_obj_t self, kt_obj_t send, kt_obj_t thrown, bool for_iteration) {
    step_t *s = step_obj(self);
    if (s->state == DONE) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("cannot reuse already awaited __anext__()/asend()"));
    }
    // The caller's send value is replaced on the first resumption: for asend(5), the event loop's
    // initial None is dropped and 5 goes in. Later sends pass through untouched. If the first call
    // is a throw, the stored request is skipped and the caller's exception goes in instead.
    if (s->state == FRESH && thrown == KT_OBJ_NULL) {
        // The first step sends the value asked for, or throws the exception asked for.
        if (s->kind == ASEND) {
            send = s->value;
        } else {
            thrown = s->value;
            send = kt_const_none;
        }
    }
    s->state = RUNNING;
    kt_obj_t ret;
    // The returned kind says how to read ret: a yielded value, a return value or an exception
    // object.
    kt_vm_return_kind_t kind = kt_obj_gen_resume(s->gen, send, thrown, &ret);
    return finish_step(s, kind, ret, for_iteration);
}

kt_obj_t step_iternext(kt_obj_t self) { return step_resume(self, kt_const_none, KT_OBJ_NULL, true); }

kt_obj_t step_send(kt_obj_t self, kt_obj_t value) { return step_resume(self, value, KT_OBJ_NULL, false); }
KT_DEFINE_CONST_FUN_OBJ_2(step_send_obj, step_send);

kt_obj_t step_throw(size_t n_args, const kt_obj_t *args) {
    // args[0] is the step itself. An exception value, when given and not None, wins over the type:
    // throw(ValueError, None) uses args[1]. A fourth argument is accepted but not used.
    kt_obj_t exc = n_args >= 3 && args[2] != kt_const_none ? args[2] : args[1];
    return step_resume(args[0], kt_const_none, exc, false);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(step_throw_obj, 2, 4, step_throw);

kt_obj_t step_close(kt_obj_t self) {
    // Marks only the step and does not resume the generator. A later send or throw on it raises
    // RuntimeError.
    step_obj(self)->state = DONE;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(step_close_obj, step_close);

// The step is its own iterator, which is why __await__ and __iter__ can share this function.
kt_obj_t step_await(kt_obj_t self) { return self; }
KT_DEFINE_CONST_FUN_OBJ_1(step_await_obj, step_await);

const kt_rom_map_elem_t step_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___await__), KT_ROM_PTR(&step_await_obj)},
    {KT_ROM_QSTR(KT_QSTR___iter__), KT_ROM_PTR(&step_await_obj)},
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&step_close_obj)},
    {KT_ROM_QSTR(KT_QSTR_send), KT_ROM_PTR(&step_send_obj)},
    {KT_ROM_QSTR(KT_QSTR_throw), KT_ROM_PTR(&step_throw_obj)},
};
KT_DEFINE_CONST_DICT(step_locals_dict, step_locals_table);

// ---- The generator's methods --------------------------------------------------------------------

kt_obj_t agen_aiter(kt_obj_t self) { return self; }
KT_DEFINE_CONST_FUN_OBJ_1(agen_aiter_obj, agen_aiter);

// Same as asend(None), so it shares the type and kind of asend.
kt_obj_t agen_anext(kt_obj_t self) { return new_step(&kt_type_async_gen_asend, self, kt_const_none, ASEND); }
KT_DEFINE_CONST_FUN_OBJ_1(agen_anext_obj, agen_anext);

kt_obj_t agen_asend(kt_obj_t self, kt_obj_t value) { return new_step(&kt_type_async_gen_asend, self, value, ASEND); }
KT_DEFINE_CONST_FUN_OBJ_2(agen_asend_obj, agen_asend);

kt_obj_t agen_athrow(size_t n_args, const kt_obj_t *args) {
    kt_obj_t exc = n_args >= 3 && args[2] != kt_const_none ? args[2] : args[1];
    return new_step(&kt_type_async_gen_athrow, args[0], exc, ATHROW);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(agen_athrow_obj, 2, 4, agen_athrow);

kt_obj_t agen_aclose(kt_obj_t self) {
    // The exception is created now but thrown only when the step is first resumed; finish_step
    // then accepts its escape from the body as a normal close.
    return new_step(&kt_type_async_gen_athrow, self, kt_obj_new_exception(&kt_type_GeneratorExit), ACLOSE);
}
KT_DEFINE_CONST_FUN_OBJ_1(agen_aclose_obj, agen_aclose);

const kt_rom_map_elem_t agen_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___aiter__), KT_ROM_PTR(&agen_aiter_obj)},
    {KT_ROM_QSTR(KT_QSTR___anext__), KT_ROM_PTR(&agen_anext_obj)},
    {KT_ROM_QSTR(KT_QSTR_aclose), KT_ROM_PTR(&agen_aclose_obj)},
    {KT_ROM_QSTR(KT_QSTR_asend), KT_ROM_PTR(&agen_asend_obj)},
    {KT_ROM_QSTR(KT_QSTR_athrow), KT_ROM_PTR(&agen_athrow_obj)},
};
KT_DEFINE_CONST_DICT(agen_locals_dict, agen_locals_table);

kt_obj_t agen_wrap_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    return kt_obj_gen_new_instance(&kt_type_async_gen_instance, self, n_args, n_kw, args);
}

void agen_wrap_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<function %q at %p>", kt_obj_fun_get_name(self), KT_OBJ_TO_PTR(self));
}

void agen_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    // The instance stores no name of its own, so it is taken from the function its code state
    // runs.
    kt_obj_t fun = KT_OBJ_FROM_PTR(((kt_obj_gen_instance_t *)KT_OBJ_TO_PTR(self))->code_state.fun_bc);
    kt_printf(print, "<%q object '%q' at %p>", kt_obj_get_type_qstr(self), kt_obj_fun_get_name(fun),
              KT_OBJ_TO_PTR(self));
}

void wrapped_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    // Prints the inner value, so the marker does not show in output.
    kt_obj_print_helper(print, ((wrapped_t *)KT_OBJ_TO_PTR(self))->value, kind);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_async_gen_wrapped_value, KT_QSTR_async_generator, KT_TYPE_FLAG_NONE, print,
                         wrapped_print);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_async_gen_wrap, KT_QSTR_function, KT_TYPE_FLAG_METHOD_BINDS, call, agen_wrap_call,
                         print, agen_wrap_print, attr, kt_obj_fun_bc_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_async_gen_instance, KT_QSTR_async_generator, KT_TYPE_FLAG_NONE, print, agen_print,
                         locals_dict, &agen_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_async_gen_asend, KT_QSTR_async_generator_asend, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         step_iternext, locals_dict, &step_locals_dict);
// Serves both athrow and aclose; only the step's kind separates them.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_async_gen_athrow, KT_QSTR_async_generator_athrow, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         step_iternext, locals_dict, &step_locals_dict);

// Every value needs the wrapper, None included, since an unwrapped None would be taken for an
// await's yield and passed to the event loop.
kt_obj_t kt_async_gen_wrap_value(kt_obj_t value) {
    wrapped_t *w = kt_obj_malloc(wrapped_t, &kt_type_async_gen_wrapped_value);
    w->value = value;
    return KT_OBJ_FROM_PTR(w);
}
