// The runtime operations that give bytecode its meaning: start-up, names, operators,
// attributes and the two-slot method protocol, calls, iteration, unpacking, resuming
// sub-generators, import hooks and pending asynchronous exceptions. The interpreter calls them
// for its opcodes; native code calls the same functions.
#pragma once

#include "py/bc.h"
#include "py/builtins.h"
#include "py/obj.h"
#include "py/objdict.h"
#include "py/pystack.h"
#include "py/state.h"

// ---- Start and stop ---------------------------------------------------------------------------

void kt_init();
void kt_deinit();

// ---- Names --------------------------------------------------------------------------------------

inline kt_obj_dict_t *kt_locals_get() { return KT_STATE_THREAD(dict_locals); }
// A class body's namespace may be a dict subclass (a metaclass's __prepare__): its own methods
// then see the body's name stores, loads and deletes; d is the dict it holds.
inline void kt_locals_set_mapping(kt_obj_dict_t *d, kt_obj_t mapping) {
    KT_STATE_THREAD(dict_locals) = d;
    KT_STATE_THREAD(locals_mapping) = mapping;
}
inline void kt_locals_set(kt_obj_dict_t *d) { kt_locals_set_mapping(d, KT_OBJ_NULL); }
inline kt_obj_t kt_locals_mapping_get() { return KT_STATE_THREAD(locals_mapping); }
inline kt_obj_dict_t *kt_globals_get() { return KT_STATE_THREAD(dict_globals); }
inline void kt_globals_set(kt_obj_dict_t *d) { KT_STATE_THREAD(dict_globals) = d; }

kt_obj_t kt_load_name(qstr qst);
kt_obj_t kt_load_global(qstr qst);
kt_obj_t kt_load_build_class();
void kt_store_name(qstr qst, kt_obj_t obj);
void kt_store_global(qstr qst, kt_obj_t obj);
void kt_delete_name(qstr qst);
void kt_delete_global(qstr qst);


// ---- Operators ----------------------------------------------------------------------------------

kt_obj_t kt_unary_op(kt_unary_op_t op, kt_obj_t arg);
kt_obj_t kt_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);

extern const qstr_short_t kt_unary_op_method_name[];
extern const qstr_short_t kt_binary_op_method_name[];

// ---- Attributes ---------------------------------------------------------------------------------

kt_obj_t kt_load_attr(kt_obj_t base, qstr attr);
void kt_load_method(kt_obj_t base, qstr attr, kt_obj_t *dest);
void kt_load_method_maybe(kt_obj_t base, qstr attr, kt_obj_t *dest);
void kt_load_method_protected(kt_obj_t obj, qstr attr, kt_obj_t *dest, bool catch_all_exc);
void kt_load_super_method(qstr attr, kt_obj_t *dest);
void kt_store_attr(kt_obj_t base, qstr attr, kt_obj_t val);
void kt_convert_member_lookup(kt_obj_t obj, const kt_obj_type_t *type, kt_obj_t member, kt_obj_t *dest);

// ---- Calls --------------------------------------------------------------------------------------

kt_obj_t kt_call_function_0(kt_obj_t fun);
kt_obj_t kt_call_function_1(kt_obj_t fun, kt_obj_t arg);
kt_obj_t kt_call_function_2(kt_obj_t fun, kt_obj_t arg1, kt_obj_t arg2);
kt_obj_t kt_call_function_n_kw(kt_obj_t fun, size_t n_args, size_t n_kw, const kt_obj_t *args);
// Calls fun with first before the positional arguments (args: n_args, then n_kw pairs). Inline:
// every method call of an instance and every bound method runs it.
inline kt_obj_t kt_call_function_with_first(kt_obj_t fun, kt_obj_t first, size_t n_args, size_t n_kw,
                                            const kt_obj_t *args) {
    size_t n_words = n_args + 2 * n_kw;
    kt_obj_t *all = (kt_obj_t *)kt_pystack_alloc((n_words + 1) * sizeof(kt_obj_t));
    all[0] = first;
    for (size_t i = 0; i < n_words; ++i) {
        all[i + 1] = args[i];
    }
    kt_obj_t result = kt_call_function_n_kw(fun, n_args + 1, n_kw, all);
    kt_pystack_free(all);
    return result;
}
kt_obj_t kt_call_method_n_kw(size_t n_args, size_t n_kw, const kt_obj_t *args);
kt_obj_t kt_call_method_n_kw_var(bool have_self, size_t n_args_n_kw, const kt_obj_t *args);
// Calls fun(arg) inside a catch point; an exception is printed to the console and gives null.
kt_obj_t kt_call_function_1_protected(kt_obj_t fun, kt_obj_t arg);

// ---- Iteration ----------------------------------------------------------------------------------

kt_obj_t kt_getiter(kt_obj_t obj, kt_obj_iter_buf_t *iter_buf);
kt_obj_t kt_iternext_allow_raise(kt_obj_t iter); // KT_OBJ_NULL at the end; StopIteration may escape
kt_obj_t kt_iternext(kt_obj_t iter);             // KT_OBJ_NULL at the end, value in stop_iteration_arg
kt_iternext_fun_t type_get_iternext(const kt_obj_type_t *type);

// ---- Unpacking ----------------------------------------------------------------------------------

void kt_unpack_sequence(kt_obj_t seq, size_t num, kt_obj_t *items);
void kt_unpack_ex(kt_obj_t seq, size_t num, kt_obj_t *items);

// ---- Sub-generators -----------------------------------------------------------------------------

kt_vm_return_kind_t kt_resume(kt_obj_t self_in, kt_obj_t send_value, kt_obj_t throw_value, kt_obj_t *ret_val);

// ---- Import hooks -------------------------------------------------------------------------------

kt_obj_t kt_import_name(qstr name, kt_obj_t fromlist, kt_obj_t level);
kt_obj_t kt_import_from(kt_obj_t module, qstr name);
void kt_import_all(kt_obj_t module);

// ---- Raising ------------------------------------------------------------------------------------

// The exception that raising o raises: o itself, a new instance of the class o, or a TypeError
// for anything else (raised at once when the class makes something that is not an exception).
kt_obj_t kt_make_raise_obj(kt_obj_t o);

// ---- Pending events -----------------------------------------------------------------------------

typedef enum {
    KT_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS = 0,
    KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS = 1,
    KT_HANDLE_PENDING_CALLBACKS_ONLY = 2,
} kt_handle_pending_behaviour_t;

void kt_handle_pending(kt_handle_pending_behaviour_t behaviour);
// Safe from interrupt context and signal handlers: only words are written.
void kt_sched_keyboard_interrupt();
// Stores exc as the pending exception (the supervisor's reload request uses it too).
void kt_sched_exception(kt_obj_t exc);
void kt_event_handle_nowait();
void kt_event_wait_indefinite();
void kt_event_wait_ms(kt_uint_t timeout_ms);
// Wakes a reader blocked on the console when an interrupt is scheduled. The console layer
// gives its semaphore here; the default does nothing.
void kt_hal_interrupt_wakeup();

// ---- Subscript method objects for native types' method tables ------------------------------------

extern const struct kt_obj_fun_builtin_fixed_t kt_op_getitem_obj;
extern const struct kt_obj_fun_builtin_fixed_t kt_op_setitem_obj;
extern const struct kt_obj_fun_builtin_fixed_t kt_op_delitem_obj;
extern const struct kt_obj_fun_builtin_fixed_t kt_op_contains_obj;
