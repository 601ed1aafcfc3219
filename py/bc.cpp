// Binding call arguments to a function's parameters in a fresh code state, and the source
// line of an instruction.

#include "py/bc.h"

#include "py/modulecontext.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtuple.h"

namespace {

// What binding reads from the prelude.
struct binding_t {
    const kt_obj_fun_bc_t *fun;
    kt_bc_prelude_t prelude;
    kt_obj_t *fastn; // local i is fastn[-i]
};

// Names are variable-length numbers, so reaching parameter i means stepping over the i before it.
// Positional names come first, then keyword-only ones, in the same order as the locals.
qstr param_name(const binding_t *b, size_t i) {
    const byte *p = b->prelude.info;
    kt_decode_uint(&p); // the function's name
    for (size_t k = 0; k < i; ++k) {
        p = kt_skip_uint(p);
    }
    return kt_obj_fun_bc_qstr(b->fun, kt_decode_uint(&p));
}

// Free variables arrive as leading positional arguments named "*"; counts in messages leave
// them out so that they match what the caller wrote.
size_t n_free_args(const binding_t *b) {
    size_t n = 0;
    while (n < b->prelude.sig.n_pos_args && param_name(b, n) == KT_QSTR__star_) {
        ++n;
    }
    return n;
}

// Both counts come in with the free variables included. With one free variable and two written
// parameters, a call with three arguments arrives as expected 3, given 4 and reports 2 and 3.
KT_NORETURN void raise_positional_count(const binding_t *b, size_t expected, size_t given) {
    size_t n_free = n_free_args(b);
    kt_raise_TypeError_varg(KT_ERROR_TEXT("function takes %d positional arguments but %d were given"),
                            (int)(expected - n_free), (int)(given - n_free));
}

KT_NORETURN void raise_multiple_values(qstr name) {
    kt_raise_TypeError_varg(KT_ERROR_TEXT("function got multiple values for argument '%q'"), name);
}

// Binds the keyword pairs by name; the rest go into the double-star dict or raise.
void bind_keywords(const binding_t *b, size_t n_kw, const kt_obj_t *kws, kt_obj_t dict_kw) {
    size_t n_params = b->prelude.sig.n_pos_args + b->prelude.sig.n_kwonly_args;
    const byte *names = b->prelude.info;
    kt_decode_uint(&names);
    for (size_t k = 0; k < n_kw; ++k) {
        kt_obj_t name = kws[2 * k];
        kt_obj_t value = kws[2 * k + 1];
        // Each keyword restarts at the first parameter name, and j counts along with p, so the j
        // of a match is also the number of the local to fill.
        const byte *p = names;
        size_t j = 0;
        for (; j < n_params; ++j) {
            qstr param = kt_obj_fun_bc_qstr(b->fun, kt_decode_uint(&p));
            if (kt_obj_new_qstr(param) == name && param != KT_QSTR__slash_) {
                break; // a positional-only parameter, named "/", takes no keyword
            }
        }
        if (j < n_params) {
            // A slot that is not null was filled by a positional or by an earlier keyword of the
            // same name. This depends on the state having been cleared and on defaults not being
            // filled in yet.
            if (b->fastn[-(kt_int_t)j] != KT_OBJ_NULL) {
                raise_multiple_values(kt_obj_qstr_value(name));
            }
            b->fastn[-(kt_int_t)j] = value;
            continue;
        }
        if (dict_kw == KT_OBJ_NULL) {
            if (kt_obj_is_qstr(name)) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("unexpected keyword argument '%q'"), kt_obj_qstr_value(name));
            }
            kt_raise_TypeError(KT_ERROR_TEXT("keywords must be strings"));
        }
        // Checked before the store, which would otherwise replace the first value without an error
        // when a name is passed twice.
        if (kt_obj_dict_get(dict_kw, name) != KT_OBJ_NULL) {
            raise_multiple_values(kt_obj_is_qstr(name) ? kt_obj_qstr_value(name) : (qstr)KT_QSTR_);
        }
        kt_obj_dict_store(dict_kw, name, value);
    }
}

// Fills unbound defaulted positionals, then checks the required ones and the keyword-only ones.
void complete_after_keywords(const binding_t *b) {
    const kt_bc_prelude_sig_t &sig = b->prelude.sig;
    size_t A = sig.n_pos_args, K = sig.n_kwonly_args, D = sig.n_def_pos_args;
    const kt_obj_t *defaults = b->fun->extra_args;
    // The D defaults belong to the last D positionals. With A = 3 and D = 2, local 1 takes
    // defaults[0] and local 2 takes defaults[1].
    for (size_t i = A - D; i < A; ++i) {
        if (b->fastn[-(kt_int_t)i] == KT_OBJ_NULL) {
            b->fastn[-(kt_int_t)i] = defaults[i - (A - D)];
        }
    }
    // Goes downwards from the last parameter without a default, so when several are missing the
    // error is for the highest one. Testing before the decrement lets the unsigned index stop at
    // 0.
    for (size_t i = A - D; i-- > 0;) {
        if (b->fastn[-(kt_int_t)i] == KT_OBJ_NULL) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("function missing required positional argument #%d"),
                                    (int)(i - n_free_args(b)));
        }
    }
    // The dict of keyword-only defaults sits just after the D positional defaults, and only when
    // the flag is set; without the flag that entry must not be read.
    kt_obj_t kw_defaults = (sig.scope_flags & KT_SCOPE_FLAG_DEFKWARGS) ? defaults[D] : KT_OBJ_NULL;
    for (size_t i = A; i < A + K; ++i) {
        if (b->fastn[-(kt_int_t)i] != KT_OBJ_NULL) {
            continue;
        }
        qstr name = param_name(b, i);
        kt_obj_t value = kw_defaults == KT_OBJ_NULL ? KT_OBJ_NULL : kt_obj_dict_get(kw_defaults, kt_obj_new_qstr(name));
        if (value == KT_OBJ_NULL) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("function missing keyword-only argument '%q'"), name);
        }
        b->fastn[-(kt_int_t)i] = value;
    }
}

} // namespace

namespace {

// The general case: keywords, defaults, star parameters.
void bind_general(binding_t *b, kt_code_state_t *code_state, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_bc_prelude_sig_t &sig = b->prelude.sig;
    size_t A = sig.n_pos_args, K = sig.n_kwonly_args, D = sig.n_def_pos_args;
    kt_uint_t flags = sig.scope_flags;
    // The star parameters are the locals right after the named ones. With A = 2 and K = 1 the
    // tuple is local 3 and the keyword dict local 4; without a star tuple the dict moves up to
    // local 3.
    kt_obj_t *var_pos_slot = &b->fastn[-(kt_int_t)(A + K)];
    kt_obj_t *var_kw_slot = (flags & KT_SCOPE_FLAG_VARARGS) ? var_pos_slot - 1 : var_pos_slot;
    (void)code_state;

    size_t n_bound = n_args;
    if (n_args > A) {
        if (!(flags & KT_SCOPE_FLAG_VARARGS)) {
            raise_positional_count(b, A, n_args);
        }
        *var_pos_slot = kt_obj_new_tuple(n_args - A, args + A);
        n_bound = A;
    } else {
        if (flags & KT_SCOPE_FLAG_VARARGS) {
            *var_pos_slot = kt_const_empty_tuple;
        }
        // Without keywords the argument count alone decides whether enough was given. With A = 3
        // and D = 1, one argument is short of A - D = 2 and raises; two arguments leave local 2 to
        // take extra_args[0].
        if (n_kw == 0 && !(flags & KT_SCOPE_FLAG_DEFKWARGS)) {
            if (n_args < A - D) {
                raise_positional_count(b, A - D, n_args);
            }
            for (size_t i = n_args; i < A; ++i) {
                b->fastn[-(kt_int_t)i] = b->fun->extra_args[i - (A - D)];
            }
        }
    }
    for (size_t i = 0; i < n_bound; ++i) {
        b->fastn[-(kt_int_t)i] = args[i];
    }

    // Every positional is bound by now, from the arguments or from the defaults above, so only
    // keyword-only parameters and the double-star dict are left.
    if (n_kw == 0 && !(flags & KT_SCOPE_FLAG_DEFKWARGS)) {
        if (K > 0) {
            complete_after_keywords(b); // raises for the first missing keyword-only argument
        }
        if (flags & KT_SCOPE_FLAG_VARKEYWORDS) {
            *var_kw_slot = kt_obj_new_dict(0);
        }
        return;
    }
    // Staying null tells bind_keywords that there is no double-star parameter, so an unknown
    // keyword raises.
    kt_obj_t dict_kw = KT_OBJ_NULL;
    if (flags & KT_SCOPE_FLAG_VARKEYWORDS) {
        dict_kw = kt_obj_new_dict(n_kw);
        *var_kw_slot = dict_kw;
    }
    // Keywords must be bound before the defaults: a slot already holding its default would look
    // like an argument given twice.
    bind_keywords(b, n_kw, args + n_args, dict_kw);
    complete_after_keywords(b);
}

} // namespace

void kt_setup_code_state(kt_code_state_t *code_state, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const byte *p = code_state->fun_bc->bytecode;
    kt_bc_prelude_sig_t sig;
    kt_bc_decode_sig(&p, &sig);
    kt_setup_code_state_after_sig(code_state, &sig, p, n_args, n_kw, args);
}

// Clears the state, finds the parts of the prelude, binds the arguments by the short or the
// general path, wraps captured locals in cells and last points ip at the first opcode. A binding
// error leaves by raising, before the last two steps.
void kt_setup_code_state_after_sig(kt_code_state_t *code_state, const kt_bc_prelude_sig_t *decoded_sig,
                                   const uint8_t *p, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    binding_t b;
    b.fun = code_state->fun_bc;
    size_t n_state = code_state->n_state;
    code_state->sp = code_state->state - 1;
    code_state->ip = b.fun->bytecode;
    code_state->exc_sp_idx = 0;
    // Null marks a local as unbound, and the checks for repeated and missing arguments rely on it.
    for (size_t i = 0; i < n_state; ++i) {
        code_state->state[i] = KT_OBJ_NULL;
    }
    // Locals grow down from the last word while the value stack grows up from the first. With
    // n_state = 5, local 0 is state[4] and local 1 is state[3].
    b.fastn = &code_state->state[n_state - 1];

    // Only the sizes are needed for the plain case: the names are read only to bind keywords.
    b.prelude.sig = *decoded_sig;
    // After the sizes come the info bytes, the cell list and the opcodes, back to back. With
    // n_info = 6 and n_cell = 2, the cells start at p + 6 and the opcodes at p + 8. The line table
    // and name index are not set here, so binding must not read them.
    kt_bc_decode_size(&p, &b.prelude.n_info, &b.prelude.n_cell);
    b.prelude.info = p;
    b.prelude.info_end = p + b.prelude.n_info;
    b.prelude.cells = b.prelude.info_end;
    b.prelude.opcodes = b.prelude.cells + b.prelude.n_cell;

    const kt_bc_prelude_sig_t &sig = b.prelude.sig;
    // Defaults need no test here, since a call that supplies every positional uses none of them.
    if (KT_LIKELY(n_kw == 0 && n_args == sig.n_pos_args && sig.n_kwonly_args == 0 &&
                  !(sig.scope_flags & (KT_SCOPE_FLAG_VARARGS | KT_SCOPE_FLAG_VARKEYWORDS)))) {
        for (size_t i = 0; i < n_args; ++i) {
            b.fastn[-(kt_int_t)i] = args[i];
        }
    } else {
        bind_general(&b, code_state, n_args, n_kw, args);
    }

    // Each byte in the list is the number of a local that needs a cell. This must follow binding,
    // because the cell takes over the value bound so far, and an unbound local would no longer
    // read as null once wrapped.
    for (const byte *c = b.prelude.cells; c < b.prelude.opcodes; ++c) {
        b.fastn[-(kt_int_t)*c] = kt_obj_new_cell(b.fastn[-(kt_int_t)*c]);
    }
    code_state->ip = b.prelude.opcodes;
}

// The line table counts from the first opcode, not from the start of the bytecode. ip must not lie
// before that opcode, or the unsigned offset wraps to a huge value.
size_t kt_bc_get_line(const kt_obj_fun_bc_t *fun, const uint8_t *ip) {
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(fun->bytecode, &prelude);
    return kt_bc_line_for_offset(prelude.line_table, prelude.info_end, (size_t)(ip - prelude.opcodes));
}

void kt_bc_get_place(const kt_code_state_t *code_state, qstr *file, size_t *line, qstr *block) {
    const kt_obj_fun_bc_t *fun = code_state->fun_bc;
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(fun->bytecode, &prelude);
    *file = kt_obj_fun_bc_qstr(fun, 0);
    *line = kt_bc_line_for_offset(prelude.line_table, prelude.info_end, (size_t)(code_state->ip - prelude.opcodes));
    *block = kt_obj_fun_bc_qstr(fun, prelude.name_index);
}
