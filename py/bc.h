// The code state of one function activation (or one generator), what the interpreter returns,
// and the binding of call arguments to a function's parameters.
#pragma once

#include "py/bcformat.h"
#include "py/obj.h"

struct kt_obj_fun_bc_t;
struct kt_obj_dict_t;

typedef enum {
    KT_VM_RETURN_NORMAL = 0,
    KT_VM_RETURN_YIELD = 1,
    KT_VM_RETURN_EXCEPTION = 2,
} kt_vm_return_kind_t;

// One active exception handler: three words. Bit 1 of val_sp marks a finally-kind entry
// (finally clause or with block); clear marks an except-kind entry.
struct kt_exc_stack_t {
    const uint8_t *handler;
    uintptr_t val_sp;
    kt_obj_t prev_exc; // KT_OBJ_NULL while the protected body runs
};
static_assert(sizeof(kt_exc_stack_t) == 3 * sizeof(kt_obj_t));

#define KT_EXC_STACK_FINALLY_FLAG ((uintptr_t)2)
inline kt_obj_t *kt_exc_stack_sp(const kt_exc_stack_t *e) {
    return (kt_obj_t *)(e->val_sp & ~KT_EXC_STACK_FINALLY_FLAG);
}
inline bool kt_exc_stack_is_finally(const kt_exc_stack_t *e) { return (e->val_sp & KT_EXC_STACK_FINALLY_FLAG) != 0; }

struct kt_code_state_t {
    const kt_obj_fun_bc_t *fun_bc;
    const uint8_t *ip; // the opcode being run; when suspended, where to resume; null: finished
    kt_obj_t *sp;      // top of the value stack; state - 1 when empty
    uint16_t n_state;
    uint16_t exc_sp_idx;
    kt_obj_dict_t *old_globals;
    // While it runs: the activation that was running when it started, and its innermost
    // handler entry (exc_stack - 1 for none), so that sys.exc_info and a bare raise find the
    // exception handled by any running frame.
    kt_code_state_t *prev_running;
    kt_exc_stack_t *volatile exc_sp;
    // n_state words (value stack from the bottom, local i at n_state - 1 - i), then the
    // handler entries.
    kt_obj_t state[];
};

inline kt_exc_stack_t *kt_code_state_exc_stack(kt_code_state_t *cs) {
    return (kt_exc_stack_t *)(cs->state + cs->n_state);
}

// Bytes a code state needs for n_state words and n_exc_stack handler entries.
inline size_t kt_code_state_size(size_t n_state, size_t n_exc_stack) {
    return sizeof(kt_code_state_t) + n_state * sizeof(kt_obj_t) + n_exc_stack * sizeof(kt_exc_stack_t);
}

// The signature of a code block, decoded inline: this runs on every call.
inline void kt_bc_decode_sig(const uint8_t **ptr, kt_bc_prelude_sig_t *sig) {
    const uint8_t *p = *ptr;
    uint8_t z = *p++;
    kt_uint_t S = (z >> 3) & 0xf, E = (z >> 2) & 1, F = 0, A = z & 3, K = 0, D = 0;
    for (unsigned n = 0; z & 0x80; ++n) {
        z = *p++;
        F |= (kt_uint_t)((z >> 6) & 1) << n;
        S |= (kt_uint_t)((z >> 4) & 3) << (4 + 2 * n);
        K |= (kt_uint_t)((z >> 3) & 1) << n;
        A |= (kt_uint_t)((z >> 2) & 1) << (2 + n);
        E |= (kt_uint_t)((z >> 1) & 1) << (1 + n);
        D |= (kt_uint_t)(z & 1) << n;
    }
    *ptr = p;
    sig->n_state = S + 1;
    sig->n_exc_stack = E;
    sig->scope_flags = F;
    sig->n_pos_args = A;
    sig->n_kwonly_args = K;
    sig->n_def_pos_args = D;
}

// The prelude size (code-info bytes, cell count), one byte for most functions.
inline void kt_bc_decode_size(const uint8_t **ptr, kt_uint_t *n_info, kt_uint_t *n_cell) {
    uint8_t z = **ptr;
    if (KT_LIKELY(!(z & 0x80))) {
        *ptr += 1;
        *n_info = (z >> 1) & 0x3f;
        *n_cell = z & 1;
        return;
    }
    kt_bc_decode_prelude_size(ptr, n_info, n_cell);
}

// Binds n_args positionals and n_kw name/value pairs (after the positionals in args) to the
// function's parameters in a code state whose fun_bc and n_state are set.
void kt_setup_code_state(kt_code_state_t *code_state, size_t n_args, size_t n_kw, const kt_obj_t *args);
// The same with the signature already decoded and p just after it (the call path decodes it
// once, to size the code state).
void kt_setup_code_state_after_sig(kt_code_state_t *code_state, const kt_bc_prelude_sig_t *sig, const uint8_t *p,
                                   size_t n_args, size_t n_kw, const kt_obj_t *args);

// Runs the activation until it returns, yields or lets an exception escape. inject_exc is
// null, or an exception to raise at the resume point (generator throw and close).
kt_vm_return_kind_t kt_execute_bytecode(kt_code_state_t *code_state, kt_obj_t inject_exc);

// The exception being handled by the innermost running activation that handles one (what
// sys.exc_info reports and a bare raise raises again), or KT_OBJ_NULL.
kt_obj_t kt_vm_handled_exception();

// The source line of the instruction at ip in the function's bytecode.
size_t kt_bc_get_line(const kt_obj_fun_bc_t *fun, const uint8_t *ip);
// Where a code state is: its file, the line of the opcode it runs and its block's name.
void kt_bc_get_place(const kt_code_state_t *code_state, qstr *file, size_t *line, qstr *block);
