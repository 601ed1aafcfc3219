// Bytecode functions: creation from raw code, calling (the code state lives on the Python
// stack, so a call allocates nothing on the heap), attributes and printing.

#include "py/objfun.h"

#include "py/bc.h"
#include "py/emitglue.h"
#include "py/modulecontext.h"
#include "py/objasyncgen.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objgenerator.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

// Creates function objects from compiled bytecode and runs them. Creation copies the defaults into
// the tail of the object, then sets its class for generators and async functions, and may wrap it
// in a closure with its cells. A call reads the signature at the head of the bytecode, builds a
// code state from it, switches to the function's module globals and enters the interpreter. The
// name functions decode the same prelude again each time, so their reading order must follow its
// layout.
const kt_obj_fun_bc_t *fun_bc_obj(kt_obj_t o) { return (const kt_obj_fun_bc_t *)KT_OBJ_TO_PTR(o); }

} // namespace

kt_obj_t kt_obj_fun_bc_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_cstack_check();
    const kt_obj_fun_bc_t *self = fun_bc_obj(self_in);
    const byte *ip = self->bytecode;
    kt_bc_prelude_sig_t sig;
    // The signature comes first because it holds the sizes the code state needs; ip then stands
    // where the argument setup goes on reading.
    kt_bc_decode_sig(&ip, &sig);
    kt_code_state_t *code_state =
        (kt_code_state_t *)kt_pystack_alloc(kt_code_state_size(sig.n_state, sig.n_exc_stack));
    code_state->fun_bc = self;
    code_state->n_state = (uint16_t)sig.n_state;
    kt_setup_code_state_after_sig(code_state, &sig, ip, n_args, n_kw, args);

    // The switch comes after the arguments are bound, so an error raised while binding them leaves
    // the caller's globals in place.
    code_state->old_globals = kt_globals_get();
    kt_globals_set(kt_obj_fun_bc_get_globals(self));
    kt_vm_return_kind_t kind = kt_execute_bytecode(code_state, KT_OBJ_NULL);
    kt_globals_set(code_state->old_globals);

    // The result must be read before the code state is freed, since it lives inside it: at sp
    // after a normal return, in state[0] for an exception. Raising waits until the globals are
    // restored and the state is freed, because nlr_raise does not return.
    kt_obj_t result = kind == KT_VM_RETURN_NORMAL ? *code_state->sp : code_state->state[0];
    kt_pystack_free(code_state);
    if (kind != KT_VM_RETURN_NORMAL) {
        nlr_raise(result);
    }
    return result;
}

namespace {

void fun_bc_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_print_str(print, "<function ");
    kt_obj_fun_print_qualname(print, self);
    kt_printf(print, " at %p>", KT_OBJ_TO_PTR(self));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_fun_bc, KT_QSTR_function, KT_TYPE_FLAG_METHOD_BINDS, call, kt_obj_fun_bc_call, print,
                         fun_bc_print, attr, kt_obj_fun_bc_attr);

bool kt_obj_is_fun_bc(kt_obj_t o) {
    // Values that are not object pointers have no type field to read, so they are ruled out before
    // the cast.
    if (!kt_obj_is_obj(o)) {
        return false;
    }
    const kt_obj_type_t *t = ((const kt_obj_base_t *)KT_OBJ_TO_PTR(o))->type;
    return t == &kt_type_fun_bc || t == &kt_type_gen_wrap || t == &kt_type_coro_wrap || t == &kt_type_async_gen_wrap;
}

qstr kt_obj_fun_bc_qstr(const kt_obj_fun_bc_t *fun, size_t i) { return fun->context->constants.qstr_table[i]; }

kt_obj_dict_t *kt_obj_fun_bc_get_globals(const kt_obj_fun_bc_t *fun) { return fun->context->module.globals; }

qstr kt_obj_fun_get_name(kt_obj_t fun) {
    const kt_obj_fun_bc_t *self = fun_bc_obj(fun);
    const byte *p = self->bytecode;
    kt_bc_prelude_sig_t sig;
    kt_bc_decode_prelude_sig(&p, &sig);
    // The two sizes are decoded only to move p past them; the name's index is the next number.
    kt_uint_t n_info, n_cell;
    kt_bc_decode_prelude_size(&p, &n_info, &n_cell);
    return kt_obj_fun_bc_qstr(self, kt_decode_uint(&p));
}

void kt_obj_fun_print_qualname(const kt_print_t *print, kt_obj_t fun) {
    const kt_obj_fun_bc_t *self = fun_bc_obj(fun);
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(self->bytecode, &prelude);
    // All bits set marks a function with no recorded prefix, whose bare name is printed. With
    // prefix f, name g and no member flag the output is f.<locals>.g.
    if (prelude.qualname_prefix_index != ~(kt_uint_t)0) {
        kt_printf(print, "%q%s", kt_obj_fun_bc_qstr(self, prelude.qualname_prefix_index),
                  prelude.qualname_is_member ? "." : ".<locals>.");
    }
    kt_printf(print, "%q", kt_obj_fun_bc_qstr(self, prelude.name_index));
}

// For def f(a, b=1, *, c=2) the tuple is (1,) and the dict {c: 2}, so extra_args becomes [1, {c:
// 2}]. Readers find the dict at the index given by the signature's count of positional defaults,
// so the tuple's length must agree with that count.
kt_obj_t kt_obj_new_fun_bc(const kt_obj_t *def_args, const uint8_t *bytecode, const kt_module_context_t *context,
                           const kt_raw_code_t *const *child_table) {
    size_t n_def_args = 0;
    size_t n_extra_args = 0;
    kt_obj_tuple_t *def_pos = nullptr;
    kt_obj_t def_kw = KT_OBJ_NULL;
    if (def_args != nullptr) {
        if (def_args[0] != KT_OBJ_NULL) {
            def_pos = (kt_obj_tuple_t *)KT_OBJ_TO_PTR(def_args[0]);
            n_def_args = def_pos->len;
            n_extra_args = n_def_args;
        }
        def_kw = def_args[1];
        if (def_kw != KT_OBJ_NULL) {
            ++n_extra_args;
        }
    }
    kt_obj_fun_bc_t *o = kt_obj_malloc_var(kt_obj_fun_bc_t, kt_obj_t, n_extra_args, &kt_type_fun_bc);
    o->context = context;
    o->child_table = child_table;
    o->bytecode = bytecode;
    for (size_t i = 0; i < n_def_args; ++i) {
        o->extra_args[i] = def_pos->items[i];
    }
    if (def_kw != KT_OBJ_NULL) {
        // The tuple's items are copied out, but the dict is stored as the same object.
        o->extra_args[n_def_args] = def_kw;
    }
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_make_function_from_proto_fun(const kt_raw_code_t *rc, const kt_module_context_t *context,
                                         const kt_obj_t *def_args) {
    kt_obj_t fun = kt_obj_new_fun_bc(def_args, rc->fun_data, context, (const kt_raw_code_t *const *)rc->children);
    kt_obj_fun_bc_t *o = (kt_obj_fun_bc_t *)KT_OBJ_TO_PTR(fun);
    // The object keeps its layout and only its class changes, which selects another call
    // behaviour. The async generator flag is tested first, so it wins when others are set too.
    if (rc->is_async_generator) {
        o->base.type = &kt_type_async_gen_wrap;
    } else if (rc->is_async) {
        o->base.type = &kt_type_coro_wrap;
    } else if (rc->is_generator) {
        o->base.type = &kt_type_gen_wrap;
    }
    return fun;
}

kt_obj_t kt_make_closure_from_proto_fun(const kt_raw_code_t *rc, const kt_module_context_t *context, kt_uint_t n,
                                        const kt_obj_t *args) {
    kt_obj_t fun;
    // With n = 0x102, args holds the two default items and then two cells; skipping the first two
    // leaves args at the cells. The low byte limits a closure to 255 cells.
    if (n & 0x100) {
        fun = kt_make_function_from_proto_fun(rc, context, args);
        args += 2;
    } else {
        fun = kt_make_function_from_proto_fun(rc, context, nullptr);
    }
    return kt_obj_new_closure(fun, n & 0xff, args);
}
