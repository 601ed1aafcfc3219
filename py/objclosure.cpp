// Closures (a function with its captured cells, passed as leading arguments) and cells.

#include <algorithm>

#include "py/misc.h"
#include "py/objfun.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// Calls with up to this many words of combined arguments use the native stack.
constexpr size_t CLOSURE_STACK_ARGS = 5;

const kt_obj_closure_t *closure_obj(kt_obj_t o) { return (const kt_obj_closure_t *)KT_OBJ_TO_PTR(o); }

// Builds one flat argument list for the wrapped function: the captured cells, then the caller's
// positionals, then its keyword pairs. The wrapped function so receives its cells as its first
// positional arguments.
kt_obj_t closure_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_closure_t *self = closure_obj(self_in);
    // A keyword takes two words, its name and its value. One cell, two positionals and one keyword
    // make 1 + 2 + 2 = 5, which still fits the stack array; one more word moves the list to the
    // heap.
    size_t n_total = self->n_closed + n_args + 2 * n_kw;
    kt_obj_t stack_args[CLOSURE_STACK_ARGS];
    // A heap array is left to the collector when the call raises.
    kt_obj_t *all = n_total <= CLOSURE_STACK_ARGS ? stack_args : m_new(kt_obj_t, n_total);
    std::copy_n(self->closed, self->n_closed, all);
    std::copy_n(args, n_args + 2 * n_kw, all + self->n_closed);
    // The cells raise the positional count alone. The keyword count stays the caller's, as the
    // pairs still close the list.
    kt_obj_t result = kt_call_function_n_kw(self->fun, self->n_closed + n_args, n_kw, all);
    if (all != stack_args) {
        m_del(kt_obj_t, all, n_total);
    }
    return result;
}

void closure_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_obj_print_helper(print, closure_obj(self)->fun, kind);
}

// A closure answers for its function: attributes are read from and stored on it.
void closure_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    kt_obj_t fun = closure_obj(self)->fun;
    if (dest[0] == KT_OBJ_NULL) {
        kt_load_method_maybe(fun, attr, dest);
    } else {
        kt_obj_fun_bc_attr(fun, attr, dest);
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_closure, KT_QSTR_closure, KT_TYPE_FLAG_METHOD_BINDS, call, closure_call, print,
                         closure_print, attr, closure_attr);
namespace {
void cell_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<cell %p>", KT_OBJ_TO_PTR(self));
}
} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_cell, KT_QSTR_, KT_TYPE_FLAG_NONE, print, cell_print);

kt_obj_t kt_obj_new_closure(kt_obj_t fun, size_t n_closed, const kt_obj_t *closed) {
    // The cells sit in the same allocation as the fixed fields and are copied in, so the caller's
    // array may go away afterwards.
    kt_obj_closure_t *o = kt_obj_malloc_var(kt_obj_closure_t, kt_obj_t, n_closed, &kt_type_closure);
    o->fun = fun;
    o->n_closed = n_closed;
    std::copy_n(closed, n_closed, o->closed);
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_obj_new_cell(kt_obj_t obj) {
    kt_obj_cell_t *o = kt_obj_malloc(kt_obj_cell_t, &kt_type_cell);
    o->obj = obj;
    return KT_OBJ_FROM_PTR(o);
}
