// The bytecode interpreter: runs one activation (or one generator resumption) of a bytecode
// function until it returns, yields or lets an exception escape.
//
// Dispatch is one lookup in a constant 256-entry table of label addresses and an indirect jump.
// ip and sp live in registers; ip is stored into the code state before every opcode so that an
// exception sees the opcode it came from, and sp is stored where a handler needs it. Every
// exception, raised here or by anything called from here, arrives at this function's own catch
// point and is either handled or returned.

#include "py/bc0.h"
#include "py/emitglue.h"
#include "py/intrinsic.h"
#include "py/modulecontext.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objset.h"
#include "py/objslice.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/smallint.h"
#include "supervisor/shared/background_callback.h"

namespace {

// An attribute of an instance of a user class that its members and its class answer the same
// way as the general lookup does: all but the two names that lookup treats first.
inline bool is_plain_instance_lookup(kt_obj_t obj, qstr attr) {
    // Classes made by a metaclass are user-class objects too, but not instance records.
    return kt_obj_is_obj(obj) && kt_obj_type_makes_instances(((kt_obj_base_t *)KT_OBJ_TO_PTR(obj))->type) &&
           attr != KT_QSTR___class__ && attr != KT_QSTR___next__;
}

// The member attr of such an instance, or null, for a method call: a name no instance has held
// (a method's, most often) is not looked for.
inline kt_map_elem_t *instance_member(kt_obj_t obj, qstr attr) {
    if (!kt_obj_instance_name_maybe_member(attr)) {
        return nullptr;
    }
    return kt_map_lookup(kt_obj_instance_members((kt_obj_instance_t *)KT_OBJ_TO_PTR(obj)), kt_obj_new_qstr(attr),
                         KT_MAP_LOOKUP);
}

// Small-int words compare like their values: the tag bit is the same on both sides.
inline bool both_small_ints(kt_obj_t a, kt_obj_t b) { return (a & b & 1) != 0; }

KT_NORETURN void raise_unbound_local() {
    kt_raise_msg(&kt_type_UnboundLocalError, KT_ERROR_TEXT("local variable referenced before assignment"));
}

// A free variable (one of the leading parameters named "*") that its enclosing function has
// not bound yet is a NameError; the function's own cell is an unbound local.
KT_NORETURN void raise_unbound_cell(const kt_code_state_t *code_state, kt_uint_t local) {
    // The prelude's names are variable-length numbers, so the way to the wanted one leads through
    // all before it. The walk stops at the first name other than "*", which means the local is the
    // function's own cell.
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(code_state->fun_bc->bytecode, &prelude);
    const byte *p = prelude.info;
    kt_decode_uint(&p); // the function's name
    for (kt_uint_t i = 0; i <= local && i < prelude.sig.n_pos_args; ++i) {
        if (kt_obj_fun_bc_qstr(code_state->fun_bc, kt_decode_uint(&p)) != KT_QSTR__star_) {
            break;
        }
        if (i == local) {
            kt_raise_msg(&kt_type_NameError,
                         KT_ERROR_TEXT("free variable referenced before assignment in enclosing scope"));
        }
    }
    raise_unbound_local();
}

// The exception being handled by the innermost running handler, or null.
kt_obj_t current_handled_exception(const kt_exc_stack_t *exc_sp, const kt_exc_stack_t *exc_stack) {
    // An entry's prev_exc is null from its SETUP opcode until exception_handler starts its
    // handler, so the first non-null one from the top belongs to the innermost handler that runs.
    // The scan ends below exc_stack when there is none.
    for (; exc_sp >= exc_stack; --exc_sp) {
        if (exc_sp->prev_exc != KT_OBJ_NULL) {
            return exc_sp->prev_exc;
        }
    }
    return KT_OBJ_NULL;
}

// The place comes from code_state->ip, which DISPATCH keeps at the running opcode.
void add_traceback(kt_obj_t exc, const kt_code_state_t *code_state) {
    qstr file, block;
    size_t line;
    kt_bc_get_place(code_state, &file, &line, &block);
    kt_obj_exception_add_traceback(exc, file, line, block);
}

bool is_stop_iteration(kt_obj_t exc) { return kt_obj_exception_match(exc, &kt_type_StopIteration); }

// Calls __exit__ of a with block for WITH_CLEANUP. The stack holds exit-method, exit-self and
// x at sp (and, for a jump or return in progress, d below x). Returns the new sp.
kt_obj_t *with_cleanup(kt_obj_t *sp) {
    kt_obj_t x = *sp;
    // The block ended normally. The None at sp doubles as the first of three None arguments, and
    // the three slots exit-method, exit-self and None shrink to a single None, on which
    // END_FINALLY simply goes on.
    if (x == kt_const_none) {
        sp[1] = kt_const_none;
        sp[2] = kt_const_none;
        kt_call_method_n_kw(3, 0, sp - 2);
        sp -= 2;
        *sp = kt_const_none;
        return sp;
    }
    // A jump or return is passing through: x is its count or -1 and d its destination or return
    // value. Both are held in locals while their slots carry arguments, then put back two slots
    // lower, where the exit pair was. What __exit__ returns is ignored here.
    if (kt_obj_is_small_int(x)) {
        kt_obj_t d = sp[-1];
        sp[-1] = kt_const_none;
        sp[0] = kt_const_none;
        sp[1] = kt_const_none;
        kt_call_method_n_kw(3, 0, sp - 3);
        sp -= 2;
        sp[-1] = d;
        sp[0] = x;
        return sp;
    }
    // An exception left the block. __exit__ gets its type, the exception and None in place of a
    // traceback. A true result turns the exception into None, so END_FINALLY continues after the
    // block; otherwise END_FINALLY raises it again.
    sp[0] = KT_OBJ_FROM_PTR(kt_obj_get_type(x));
    sp[1] = x;
    sp[2] = kt_const_none;
    kt_obj_t suppress = kt_call_method_n_kw(3, 0, sp - 2);
    sp -= 2;
    *sp = kt_obj_is_true(suppress) ? kt_const_none : x;
    return sp;
}

// Leaves the running finally body of entry e with the top item (a return value or a jump's
// destination): the body's marker sits just above the stack the entry saved, and whatever the
// body keeps above it (a loop's iterator, when a return leaves a loop inside the body) goes too.
// The top item moves down onto the marker's first slot.
kt_obj_t *leave_running_finally(const kt_exc_stack_t *e, kt_obj_t *sp) {
    kt_obj_t top = *sp;
    // With a saved stack pointer S the marker starts at S + 1, so the item ends up there and is
    // the new top.
    sp = kt_exc_stack_sp(e) + 1;
    *sp = top;
    return sp;
}

} // namespace

namespace {

// Returns a yielded or returned value in the slot code_state->sp points to, and an escaping
// exception in state[0]. An injected exception is raised at the point of resumption, or passed on
// when the frame is stopped at YIELD_FROM. After each exception that finds a handler, control goes
// back to run_code_state and the frame carries on from what code_state holds.
kt_vm_return_kind_t execute(kt_code_state_t *code_state, kt_obj_t inject_exc_in) {
    // The jump through this table has no range check, so every byte value needs an entry; those
    // without an opcode lead to op_unimplemented. The _MULTI labels fill whole ranges and work out
    // their operand from the opcode byte. The order must match the opcode numbers.
    static const void *const entry_table[256] = {
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x00
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x04
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x08
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x0c
        &&op_LOAD_STRING, &&op_LOAD_NAME, &&op_LOAD_GLOBAL, &&op_LOAD_ATTR,  // 0x10
        &&op_LOAD_METHOD, &&op_LOAD_SUPER_METHOD, &&op_STORE_NAME, &&op_STORE_GLOBAL,  // 0x14
        &&op_STORE_ATTR, &&op_DELETE_NAME, &&op_DELETE_GLOBAL, &&op_IMPORT_NAME,  // 0x18
        &&op_IMPORT_FROM, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x1c
        &&op_MAKE_CLOSURE, &&op_MAKE_CLOSURE_DEFAULTS, &&op_LOAD_SMALL_INT, &&op_LOAD_CONST_OBJ,  // 0x20
        &&op_LOAD_LOCAL, &&op_LOAD_CELL, &&op_STORE_LOCAL, &&op_STORE_CELL,  // 0x24
        &&op_DELETE_LOCAL, &&op_DELETE_CELL, &&op_BUILD_TUPLE, &&op_BUILD_LIST,  // 0x28
        &&op_BUILD_DICT, &&op_BUILD_SET, &&op_BUILD_SLICE, &&op_COMPREHENSION_STORE,  // 0x2c
        &&op_UNPACK_SEQUENCE, &&op_UNPACK_STARRED, &&op_MAKE_FUNCTION, &&op_MAKE_FUNCTION_DEFAULTS,  // 0x30
        &&op_CALL_FUNCTION, &&op_CALL_FUNCTION_STAR, &&op_CALL_METHOD, &&op_CALL_METHOD_STAR,  // 0x34
        &&op_CALL_INTRINSIC_1, &&op_CALL_INTRINSIC_2, &&op_unimplemented, &&op_unimplemented,  // 0x38
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x3c
        &&op_UNWIND_JUMP, &&op_unimplemented, &&op_JUMP, &&op_POP_JUMP_IF_TRUE,  // 0x40
        &&op_POP_JUMP_IF_FALSE, &&op_JUMP_IF_TRUE_OR_POP, &&op_JUMP_IF_FALSE_OR_POP, &&op_SETUP_WITH,  // 0x44
        &&op_SETUP_EXCEPT, &&op_SETUP_FINALLY, &&op_POP_EXCEPT_JUMP, &&op_FOR_ITER,  // 0x48
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x4c
        &&op_LOAD_FALSE, &&op_LOAD_NONE, &&op_LOAD_TRUE, &&op_LOAD_NULL,  // 0x50
        &&op_LOAD_BUILD_CLASS, &&op_LOAD_SUBSCR, &&op_STORE_SUBSCR, &&op_DUP_TOP,  // 0x54
        &&op_DUP_TOP_TWO, &&op_POP_TOP, &&op_ROT_TWO, &&op_ROT_THREE,  // 0x58
        &&op_WITH_CLEANUP, &&op_END_FINALLY, &&op_GET_ITER, &&op_GET_ITER_STACK,  // 0x5c
        &&op_unimplemented, &&op_unimplemented, &&op_STORE_MAP, &&op_RETURN_VALUE,  // 0x60
        &&op_RAISE_LAST, &&op_RAISE_OBJ, &&op_RAISE_FROM, &&op_YIELD_VALUE,  // 0x64
        &&op_YIELD_FROM, &&op_IMPORT_STAR, &&op_unimplemented, &&op_unimplemented,  // 0x68
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0x6c
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x70
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x74
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x78
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x7c
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x80
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x84
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x88
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x8c
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x90
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x94
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x98
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0x9c
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0xa0
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0xa4
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0xa8
        &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI, &&op_LOAD_SMALL_INT_MULTI,  // 0xac
        &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI,  // 0xb0
        &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI,  // 0xb4
        &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI,  // 0xb8
        &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI, &&op_LOAD_LOCAL_MULTI,  // 0xbc
        &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI,  // 0xc0
        &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI,  // 0xc4
        &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI,  // 0xc8
        &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI, &&op_STORE_LOCAL_MULTI,  // 0xcc
        &&op_UNARY_OP_MULTI, &&op_UNARY_OP_MULTI, &&op_UNARY_OP_MULTI, &&op_UNARY_OP_MULTI,  // 0xd0
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_BINARY_OP_MULTI,  // 0xd4
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xd8
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xdc
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xe0
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xe4
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xe8
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xec
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xf0
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI,  // 0xf4
        &&op_BINARY_OP_MULTI, &&op_BINARY_OP_MULTI, &&op_unimplemented, &&op_unimplemented,  // 0xf8
        &&op_unimplemented, &&op_unimplemented, &&op_unimplemented, &&op_unimplemented,  // 0xfc
    };

    // Locals run downwards from the last state slot, so local 2 is fastn[-2], while the operand
    // stack grows upwards.
    kt_obj_t *const fastn = &code_state->state[code_state->n_state - 1];
    kt_exc_stack_t *const volatile exc_stack = kt_code_state_exc_stack(code_state);
    // Changed after the catch point is registered and read after a jump to it: kept in memory.
    code_state->exc_sp = exc_stack + code_state->exc_sp_idx - 1;
    // A reference into the code state, not a copy: kt_vm_handled_exception reads the handlers of
    // running frames through it. The saved index counts active entries, so 0 puts exc_sp one below
    // exc_stack, the empty state.
    kt_exc_stack_t *volatile &exc_sp = code_state->exc_sp;
    const kt_module_context_t *const context = code_state->fun_bc->context;
    const uint16_t *const qstr_table = context->constants.qstr_table;
    // Consumed after the catch point is registered.
    volatile kt_obj_t inject_exc = inject_exc_in;
    nlr_buf_t nlr;
    kt_obj_t exc;

run_code_state:
    // A raise comes back here as a nonzero result with the catch point already removed, which is
    // why each restart of the frame has to register it again.
    if (nlr_push(&nlr) != 0) {
        exc = KT_OBJ_FROM_PTR(nlr.ret_val);
        goto exception_handler;
    }
    {
        // These registers do not survive a jump to the handler. Whoever goes to run_code_state
        // must first have stored the wanted ip and sp in the code state.
        const byte *ip = code_state->ip;
        kt_obj_t *sp = code_state->sp;
        kt_obj_t obj;
        kt_uint_t unum;
        qstr qst;

// After the jump ip is one past the opcode, so ip[-1] is the opcode only until an operand has been
// decoded. code_state->ip stays at the opcode until the next dispatch.
#define DISPATCH()                        \
    do {                                  \
        code_state->ip = ip;              \
        goto *entry_table[*ip++];         \
    } while (0)
#define DECODE_UINT() (unum = kt_decode_uint(&ip))
// The operand indexes the module's table of names; the qstr itself is not in the bytecode.
#define DECODE_QSTR() (qst = qstr_table[kt_decode_uint(&ip)])
// Jump offsets count from the byte after the operand, so decoding has to come before the addition
// to ip. The signed form can go backwards, the unsigned one only forwards.
#define DECODE_SJUMP() (kt_decode_jump(&ip, true))
#define DECODE_UJUMP() (kt_decode_jump(&ip, false))
// sp points at the top item, not at the free slot above it: a push moves first and then writes.
#define PUSH(o) (*++sp = (o))
#define POP() (*sp--)
#define TOP() (*sp)
#define SET_TOP(o) (*sp = (o))
// Raising from inside the interpreter goes straight to the handler, without a jump.
#define RAISE(o)                          \
    do {                                  \
        kt_obj_t raised_ = (o);           \
        nlr_pop();                        \
        exc = raised_;                    \
        goto exception_handler;           \
    } while (0)
// Runs background work and raises a pending exception. It sits in the jumps, so that a loop that
// calls nothing can still be interrupted, and after method calls. It may raise, and the exception
// is then placed at the opcode still in code_state->ip.
#define CHECK_POINT()                                                    \
    do {                                                                 \
        background_callback_run_all();                                   \
        if (KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_NULL) {      \
            kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS); \
        }                                                                \
    } while (0)

        // An exception thrown into a frame that waits in YIELD_FROM belongs to the sub-generator
        // first, so it stays pending for that opcode.
        if (inject_exc != KT_OBJ_NULL && *ip != KT_BC_YIELD_FROM) {
            obj = inject_exc;
            // Cleared before the raise: if a handler in this frame catches it, run_code_state
            // passes here again and must not raise it twice.
            inject_exc = KT_OBJ_NULL;
            RAISE(kt_make_raise_obj(obj));
        }
        DISPATCH();

    op_LOAD_FALSE:
        PUSH(kt_const_false);
        DISPATCH();
    op_LOAD_NONE:
        PUSH(kt_const_none);
        DISPATCH();
    op_LOAD_TRUE:
        PUSH(kt_const_true);
        DISPATCH();
    op_LOAD_NULL:
        PUSH(KT_OBJ_NULL);
        DISPATCH();
    op_LOAD_SMALL_INT:
        PUSH(kt_obj_new_small_int(kt_decode_sint(&ip)));
        DISPATCH();
    op_LOAD_SMALL_INT_MULTI:
        // The value is in the opcode byte itself, so no operand follows.
        PUSH(kt_obj_new_small_int(kt_bc_small_int_multi_value(ip[-1])));
        DISPATCH();
    op_LOAD_STRING:
        DECODE_QSTR();
        PUSH(kt_obj_new_qstr(qst));
        DISPATCH();
    op_LOAD_CONST_OBJ:
        DECODE_UINT();
        PUSH(context->constants.obj_table[unum]);
        DISPATCH();
    op_LOAD_LOCAL:
        DECODE_UINT();
        obj = fastn[-(kt_int_t)unum];
        goto load_local_check;
    op_LOAD_LOCAL_MULTI:
        // The distance from the first opcode of the range is the local's number: the base plus 3
        // loads local 3.
        obj = fastn[-(kt_int_t)(ip[-1] - KT_BC_LOAD_LOCAL_MULTI)];
    load_local_check:
        // A null slot marks a local that was not assigned yet or was deleted.
        if (KT_UNLIKELY(obj == KT_OBJ_NULL)) {
            raise_unbound_local();
        }
        PUSH(obj);
        DISPATCH();
    op_LOAD_CELL:
        DECODE_UINT();
        // The slot holds a cell, which closures can share. It is the cell's content that is null
        // while the variable is unbound.
        obj = kt_obj_cell_get(fastn[-(kt_int_t)unum]);
        if (obj == KT_OBJ_NULL) {
            raise_unbound_cell(code_state, unum);
        }
        PUSH(obj);
        DISPATCH();
    op_STORE_LOCAL:
        DECODE_UINT();
        fastn[-(kt_int_t)unum] = POP();
        DISPATCH();
    op_STORE_LOCAL_MULTI:
        fastn[-(kt_int_t)(ip[-1] - KT_BC_STORE_LOCAL_MULTI)] = POP();
        DISPATCH();
    op_STORE_CELL:
        DECODE_UINT();
        kt_obj_cell_set(fastn[-(kt_int_t)unum], POP());
        DISPATCH();
    op_DELETE_LOCAL:
        DECODE_UINT();
        if (fastn[-(kt_int_t)unum] == KT_OBJ_NULL) {
            raise_unbound_local();
        }
        // Null makes the next load or delete of this local raise.
        fastn[-(kt_int_t)unum] = KT_OBJ_NULL;
        DISPATCH();
    op_DELETE_CELL:
        DECODE_UINT();
        if (kt_obj_cell_get(fastn[-(kt_int_t)unum]) == KT_OBJ_NULL) {
            raise_unbound_cell(code_state, unum);
        }
        kt_obj_cell_set(fastn[-(kt_int_t)unum], KT_OBJ_NULL);
        DISPATCH();

    op_LOAD_NAME:
        DECODE_QSTR();
        PUSH(kt_load_name(qst));
        DISPATCH();
    op_LOAD_GLOBAL:
        DECODE_QSTR();
        PUSH(kt_load_global(qst));
        DISPATCH();
    op_STORE_NAME:
        DECODE_QSTR();
        kt_store_name(qst, POP());
        DISPATCH();
    op_STORE_GLOBAL:
        DECODE_QSTR();
        kt_store_global(qst, POP());
        DISPATCH();
    op_DELETE_NAME:
        DECODE_QSTR();
        kt_delete_name(qst);
        DISPATCH();
    op_DELETE_GLOBAL:
        DECODE_QSTR();
        kt_delete_global(qst);
        DISPATCH();

    op_LOAD_ATTR:
        DECODE_QSTR();
        obj = TOP();
        // An instance of a user class: its own members come first, then its class, without the
        // general lookup machinery; what neither answers takes the general path, which raises.
        if (is_plain_instance_lookup(obj, qst)) {
            kt_map_elem_t *member = kt_map_lookup(kt_obj_instance_members((kt_obj_instance_t *)KT_OBJ_TO_PTR(obj)),
                                                  kt_obj_new_qstr(qst), KT_MAP_LOOKUP);
            // A value held by the instance itself is taken as it is, with no binding to the
            // instance.
            if (member != nullptr) {
                SET_TOP(member->value);
                DISPATCH();
            }
            // found[0] receives what the class has; found[1] is the self to bind, or null when
            // there is nothing to bind.
            kt_obj_t found[2] = {KT_OBJ_NULL, KT_OBJ_NULL};
            kt_obj_instance_load_non_member(obj, qst, found);
            if (found[0] != KT_OBJ_NULL) {
                // The result has to fit one slot, so a method and its self are joined in a bound
                // method object here. LOAD_METHOD avoids that by leaving the two in separate
                // slots.
                SET_TOP(found[1] == KT_OBJ_NULL ? found[0] : kt_obj_new_bound_meth(found[0], found[1]));
                DISPATCH();
            }
        }
        SET_TOP(kt_load_attr(obj, qst));
        DISPATCH();
    // Replaces the object with two slots, the callable and its self or null, which CALL_METHOD
    // takes apart again. The second slot lies above the old top, hence the ++sp on each path.
    op_LOAD_METHOD:
        DECODE_QSTR();
        obj = TOP();
        if (is_plain_instance_lookup(obj, qst)) {
            kt_map_elem_t *member = instance_member(obj, qst);
            if (member != nullptr) {
                sp[0] = member->value;
                // A callable stored on the instance gets no self, and null tells CALL_METHOD so.
                sp[1] = KT_OBJ_NULL;
                ++sp;
                DISPATCH();
            }
            // Both slots are cleared so that a null sp[0] afterwards means not found. This
            // overwrites the object on the stack, so the general path below must use obj and not
            // TOP().
            sp[0] = sp[1] = KT_OBJ_NULL;
            kt_obj_instance_load_non_member(obj, qst, sp);
            if (sp[0] != KT_OBJ_NULL) {
                ++sp;
                DISPATCH();
            }
        }
        kt_load_method(obj, qst, sp);
        ++sp;
        DISPATCH();
    op_LOAD_SUPER_METHOD:
        DECODE_QSTR();
        sp -= 1;
        kt_load_super_method(qst, sp - 1);
        DISPATCH();
    // The object is on top and the value beneath it.
    op_STORE_ATTR:
        DECODE_QSTR();
        kt_store_attr(sp[0], qst, sp[-1]);
        sp -= 2;
        DISPATCH();
    op_LOAD_SUBSCR:
        obj = POP();
        // The sentinel in the value's place asks for a load; STORE_SUBSCR passes the value there.
        SET_TOP(kt_obj_subscr(TOP(), obj, KT_OBJ_SENTINEL));
        DISPATCH();
    op_STORE_SUBSCR:
        // From the top down the stack holds the index, the container and the value.
        kt_obj_subscr(sp[-1], sp[0], sp[-2]);
        sp -= 3;
        DISPATCH();
    op_LOAD_BUILD_CLASS:
        PUSH(kt_load_build_class());
        DISPATCH();

    op_DUP_TOP:
        obj = TOP();
        PUSH(obj);
        DISPATCH();
    // Turns a b into a b a b.
    op_DUP_TOP_TWO:
        sp += 2;
        sp[0] = sp[-2];
        sp[-1] = sp[-3];
        DISPATCH();
    op_POP_TOP:
        --sp;
        DISPATCH();
    op_ROT_TWO:
        obj = sp[0];
        sp[0] = sp[-1];
        sp[-1] = obj;
        DISPATCH();
    // Turns a b c into c a b: the top item goes below the other two.
    op_ROT_THREE:
        obj = sp[0];
        sp[0] = sp[-1];
        sp[-1] = sp[-2];
        sp[-2] = obj;
        DISPATCH();

    op_JUMP: {
        kt_int_t offset = DECODE_SJUMP();
        ip += offset;
        CHECK_POINT();
        DISPATCH();
    }
    op_POP_JUMP_IF_TRUE:
    op_POP_JUMP_IF_FALSE: {
        // Has to be read before the offset is decoded, because decoding moves ip away from the
        // opcode.
        bool jump_when = ip[-1] == KT_BC_POP_JUMP_IF_TRUE;
        kt_int_t offset = DECODE_SJUMP();
        obj = POP();
        // Comparing with the two bool constants first spares the general truth test for the
        // results of comparisons.
        bool truth = obj == kt_const_true || (obj != kt_const_false && kt_obj_is_true(obj));
        if (truth == jump_when) {
            ip += offset;
        }
        CHECK_POINT();
        DISPATCH();
    }
    // The tested value stays on the stack only if the jump is taken. In "a or b" a true a jumps
    // and is the result; a false a is dropped and b is evaluated in its place.
    op_JUMP_IF_TRUE_OR_POP:
    op_JUMP_IF_FALSE_OR_POP: {
        bool jump_when = ip[-1] == KT_BC_JUMP_IF_TRUE_OR_POP;
        kt_int_t offset = DECODE_UJUMP();
        if (kt_obj_is_true(TOP()) == jump_when) {
            ip += offset;
        } else {
            --sp;
        }
        CHECK_POINT();
        DISPATCH();
    }

    op_SETUP_EXCEPT:
    op_SETUP_FINALLY: {
        bool is_finally = ip[-1] == KT_BC_SETUP_FINALLY;
        kt_int_t offset = DECODE_UJUMP();
        // The entry above the top is filled in completely before exc_sp moves onto it.
        kt_exc_stack_t *e = exc_sp + 1;
        e->handler = ip + offset;
        // The flag shares a word with the saved stack pointer, so kt_exc_stack_sp and
        // kt_exc_stack_is_finally are the way to read the two parts.
        e->val_sp = (uintptr_t)sp | (is_finally ? KT_EXC_STACK_FINALLY_FLAG : 0);
        // The slot may hold the exception of an earlier handler, and a non-null value would make
        // this one look as if it were running.
        e->prev_exc = KT_OBJ_NULL;
        exc_sp = e;
        DISPATCH();
    }
    op_SETUP_WITH: {
        kt_int_t offset = DECODE_UJUMP();
        obj = TOP();
        // __exit__ is looked up before __enter__ is called, so an object that lacks it fails
        // without having been entered. The pair overwrites the object's slot and the one above;
        // obj still holds the object for the second lookup.
        kt_load_method(obj, KT_QSTR___exit__, sp);
        kt_load_method(obj, KT_QSTR___enter__, sp + 2);
        obj = kt_call_method_n_kw(0, 0, sp + 2);
        // The entry is made only after __enter__ has returned: if that call raises, __exit__ is
        // not called.
        kt_exc_stack_t *e = exc_sp + 1;
        e->handler = ip + offset;
        // The saved pointer is the slot of exit-self, so the exit pair survives unwinding and lies
        // right below what the handler finds on the stack, where with_cleanup expects it.
        e->val_sp = (uintptr_t)(sp + 1) | KT_EXC_STACK_FINALLY_FLAG;
        e->prev_exc = KT_OBJ_NULL;
        exc_sp = e;
        // Leaves three slots: exit-method, exit-self and the result of __enter__ on top.
        sp += 2;
        SET_TOP(obj);
        DISPATCH();
    }
    op_WITH_CLEANUP:
        sp = with_cleanup(sp);
        DISPATCH();
    op_POP_EXCEPT_JUMP: {
        kt_int_t offset = DECODE_UJUMP();
        // Dropping the entry also ends the handling of its exception, as prev_exc goes with it.
        exc_sp = exc_sp - 1;
        // A handler has finished: the memory kept for the next report of running out is taken
        // again if that report used it.
        kt_exception_reserve_take();
        ip += offset;
        CHECK_POINT();
        DISPATCH();
    }
    // The top item says how the finally body was entered: None for normal flow, a small int of 0
    // or more for a jump in progress, -1 for a return in progress, and otherwise an exception to
    // raise again.
    op_END_FINALLY:
        // This entry goes first, so that the continued jump, return or raise meets only the
        // entries outside it.
        exc_sp = exc_sp - 1;
        obj = POP();
        if (obj == kt_const_none) {
            DISPATCH();
        }
        if (kt_obj_is_small_int(obj)) {
            unum = (kt_uint_t)kt_obj_small_int_value(obj);
            // The number is the count UNWIND_JUMP still had left, and the destination is now on
            // top of the stack, just as unwind_loop needs it.
            if (kt_obj_small_int_value(obj) >= 0) {
                goto unwind_loop;
            }
            // The return value lay below the -1 and is on top now.
            goto return_loop;
        }
        RAISE(obj);

    // A jump out of blocks that have exception entries. The byte after the offset holds the number
    // of entries to leave in its low seven bits and a flag for dropping a loop's iterator above
    // them.
    op_UNWIND_JUMP: {
        kt_int_t offset = DECODE_SJUMP();
        unum = *ip++;
        // The destination travels on the stack as an address in the form of an object, below
        // anything a finally body pushes. It is computed after the count byte has been read, so
        // offsets start after that byte.
        PUSH(KT_OBJ_FROM_PTR(ip + offset));
    }
    unwind_loop:
        while (unum & 0x7f) {
            // Counted down before a finally body is started, so the number pushed for END_FINALLY
            // is what remains after this entry.
            unum -= 1;
            kt_exc_stack_t *e = exc_sp;
            if (!kt_exc_stack_is_finally(e)) {
                // An except entry has nothing to run and is simply dropped.
                exc_sp = e - 1;
            } else if (e->handler <= code_state->ip) {
                // Its finally body is running (a break as the body's first instruction sits
                // at the handler address itself).
                sp = leave_running_finally(e, sp);
                exc_sp = e - 1;
            } else {
                // The body must run first. It finds the destination with the count above it, and
                // its END_FINALLY drops this entry and comes back to unwind_loop. With 2 entries
                // to leave and a finally innermost, 1 is pushed.
                PUSH(kt_obj_new_small_int((kt_int_t)unum));
                ip = e->handler;
                DISPATCH();
            }
        }
        ip = (const byte *)KT_OBJ_TO_PTR(POP());
        // A jump that leaves a for loop early also removes the four slots of its iterator, which
        // FOR_ITER would otherwise do at the loop's end.
        if (unum & KT_BC_UNWIND_JUMP_DROP_FOR_ITER) {
            sp -= 4;
        }
        CHECK_POINT();
        DISPATCH();

    op_GET_ITER:
        SET_TOP(kt_getiter(TOP(), nullptr));
        DISPATCH();
    // Gives a loop's iterator four stack slots, starting with that of the iterable, so that it can
    // be built in place without a heap object.
    op_GET_ITER_STACK: {
        kt_obj_iter_buf_t *buf = (kt_obj_iter_buf_t *)sp;
        obj = kt_getiter(TOP(), buf);
        // The iterator lives elsewhere. Null in the first slot marks this case and the second slot
        // holds the object; FOR_ITER tells the two forms apart by that null.
        if (obj != KT_OBJ_FROM_PTR(buf)) {
            sp[0] = KT_OBJ_NULL;
            sp[1] = obj;
        }
        // Three more slots make four in all, whichever form was used, so the code that drops them
        // need not know.
        sp += 3;
        DISPATCH();
    }
    op_FOR_ITER: {
        kt_int_t offset = DECODE_UJUMP();
        // An iterator may end by raising StopIteration instead of returning null. The exception
        // handler then drops the four slots starting from this stored sp.
        code_state->sp = sp;
        // With sp at the last of the four slots, sp[-3] and sp[-2] are the first two that
        // GET_ITER_STACK filled.
        kt_obj_t iter = sp[-3] == KT_OBJ_NULL ? sp[-2] : KT_OBJ_FROM_PTR(&sp[-3]);
        obj = kt_iternext_allow_raise(iter);
        if (obj == KT_OBJ_NULL) {
            sp -= 4;
            ip += offset;
        } else {
            // The item goes above the iterator, which stays for the next round.
            PUSH(obj);
        }
        DISPATCH();
    }

    op_BUILD_TUPLE:
        DECODE_UINT();
        // The items already lie in order on the stack and are passed in place: for 3 items sp
        // moves down by 2, to the first.
        sp = sp + 1 - unum; // an empty display pushes one slot
        SET_TOP(kt_obj_new_tuple(unum, sp));
        DISPATCH();
    op_BUILD_LIST:
        DECODE_UINT();
        sp = sp + 1 - unum; // an empty display pushes one slot
        SET_TOP(kt_obj_new_list(unum, sp));
        DISPATCH();
    op_BUILD_DICT:
        DECODE_UINT();
        // Entries are added afterwards, one by one, by STORE_MAP.
        PUSH(kt_obj_new_dict(unum));
        DISPATCH();
    op_STORE_MAP:
        // The target is a new dict, or what OrderedDict() returned for an OrderedDict display:
        // whatever that name is bound to, it gets a store it can take or refuse.
        if (KT_LIKELY(kt_obj_is_dict_or_ordereddict(sp[-2]))) {
            kt_obj_dict_store(sp[-2], sp[0], sp[-1]);
        } else {
            kt_obj_subscr(sp[-2], sp[0], sp[-1]);
        }
        // The key was on top and the value below it; the container stays for the next pair.
        sp -= 2;
        DISPATCH();
    op_BUILD_SET:
        DECODE_UINT();
        sp = sp + 1 - unum; // an empty display pushes one slot
        SET_TOP(kt_obj_new_set(unum, sp));
        DISPATCH();
    op_BUILD_SLICE: {
        DECODE_UINT();
        kt_obj_t step = kt_const_none;
        // Without a step on the stack, two items are taken and the step is None.
        if (unum == 3) {
            step = POP();
        }
        kt_obj_t stop = POP();
        kt_obj_t start = TOP();
        // Looks ahead: a slice that is used at once as a subscript need not become a heap object,
        // if the container's type has the flag.
        byte next = *ip;
        if ((next == KT_BC_LOAD_SUBSCR || next == KT_BC_STORE_SUBSCR) &&
            (kt_obj_get_type(sp[-1])->flags & KT_TYPE_FLAG_STACK_SLICE)) {
            // The slice lives in this frame: the subscript runs now and keeps no reference.
            kt_obj_slice_t slice = {{&kt_type_slice}, start, stop, step};
            // Makes the subscript opcode the running one, so that an exception names it, and steps
            // over it, as its work is done here.
            code_state->ip = ip++;
            if (next == KT_BC_LOAD_SUBSCR) {
                --sp;
                // The container lay below start, so after --sp it is the top and is replaced by
                // the result.
                SET_TOP(kt_obj_subscr(TOP(), KT_OBJ_FROM_PTR(&slice), KT_OBJ_SENTINEL));
            } else {
                kt_obj_subscr(sp[-1], KT_OBJ_FROM_PTR(&slice), sp[-2]);
                // Takes away start, the container and the value; stop and step were popped before.
                sp -= 3;
            }
            DISPATCH();
        }
        SET_TOP(kt_obj_new_slice(start, stop, step));
        DISPATCH();
    }
    op_COMPREHENSION_STORE: {
        DECODE_UINT();
        // The low two bits give the kind and the rest the depth of the container below the top,
        // counted while the new item is still on the stack: an operand of 20 plus the kind means
        // sp[-5]. So the target is read before anything is popped.
        kt_obj_t target = sp[-(kt_int_t)(unum >> 2)];
        switch (unum & 3) {
            case KT_BC_COMP_KIND_LIST:
                kt_obj_list_append(target, POP());
                break;
            case KT_BC_COMP_KIND_DICT:
                kt_obj_dict_store(target, sp[0], sp[-1]);
                sp -= 2;
                break;
            default:
                kt_obj_set_store(target, POP());
                break;
        }
        DISPATCH();
    }
    op_UNPACK_SEQUENCE:
        DECODE_UINT();
        kt_unpack_sequence(TOP(), unum, sp);
        // The sequence's own slot is reused, so 3 items raise sp by 2.
        sp += unum - 1;
        DISPATCH();
    op_UNPACK_STARRED:
        DECODE_UINT();
        kt_unpack_ex(TOP(), unum, sp);
        // The two bytes count the plain targets on either side of the starred one, whose list
        // takes the sequence's slot: "a, *b, c" raises sp by 1 + 1 and leaves three items.
        sp += (unum & 0xff) + ((unum >> 8) & 0xff);
        DISPATCH();

    op_MAKE_FUNCTION:
        DECODE_UINT();
        PUSH(kt_make_function_from_proto_fun(code_state->fun_bc->child_table[unum], context, nullptr));
        DISPATCH();
    op_MAKE_FUNCTION_DEFAULTS:
        DECODE_UINT();
        // The two top slots hold the defaults and are passed by address; the function takes the
        // place of both.
        obj = kt_make_function_from_proto_fun(code_state->fun_bc->child_table[unum], context, sp - 1);
        --sp;
        SET_TOP(obj);
        DISPATCH();
    op_MAKE_CLOSURE: {
        DECODE_UINT();
        kt_uint_t n_closed = *ip++;
        // Moves sp to the first of the closed-over cells, which are handed over in place.
        sp = sp + 1 - n_closed;
        SET_TOP(kt_make_closure_from_proto_fun(code_state->fun_bc->child_table[unum], context, n_closed, sp));
        DISPATCH();
    }
    op_MAKE_CLOSURE_DEFAULTS: {
        DECODE_UINT();
        kt_uint_t n_closed = *ip++;
        // The two slots of defaults lie below the cells, so with 3 cells sp goes down by 4, to the
        // first of five slots.
        sp = sp - 1 - n_closed;
        // The count comes from one byte, so 0x100 cannot clash with it and tells that the defaults
        // come first.
        SET_TOP(kt_make_closure_from_proto_fun(code_state->fun_bc->child_table[unum], context, 0x100 | n_closed,
                                               sp));
        DISPATCH();
    }

    op_CALL_FUNCTION:
        DECODE_UINT();
        // The low byte counts positional arguments, the next one keyword arguments of two slots
        // each, name and value. f(a, b, k=1) has the operand 0x0102 and sp goes down by 4, to the
        // function, whose slot then takes the result.
        sp -= (unum & 0xff) + 2 * ((unum >> 8) & 0xff);
        obj = TOP();
        // A plain bytecode function is called directly, without going through the general dispatch
        // on the type. The exact type is required, so anything else takes the general call.
        SET_TOP(kt_obj_is_exact_type(obj, &kt_type_fun_bc)
                    ? kt_obj_fun_bc_call(obj, unum & 0xff, (unum >> 8) & 0xff, sp + 1)
                    : kt_call_function_n_kw(obj, unum & 0xff, (unum >> 8) & 0xff, sp + 1));
        DISPATCH();
    op_CALL_FUNCTION_STAR:
        DECODE_UINT();
        // One slot more than CALL_FUNCTION takes. CALL_METHOD_STAR takes yet another, for the self
        // slot that its true argument announces.
        sp -= (unum & 0xff) + 2 * ((unum >> 8) & 0xff) + 1;
        SET_TOP(kt_call_method_n_kw_var(false, unum, sp));
        DISPATCH();
    op_CALL_METHOD: {
        DECODE_UINT();
        // The extra 1 is the self slot that LOAD_METHOD leaves above the callable.
        sp -= (unum & 0xff) + 2 * ((unum >> 8) & 0xff) + 1;
        obj = sp[0];
        bool has_self = sp[1] != KT_OBJ_NULL;
        size_t n_pos = (unum & 0xff) + has_self;
        // With a self the arguments start at its slot and it counts as the first positional one;
        // with null there they start one slot higher.
        const kt_obj_t *call_args = sp + 2 - has_self;
        SET_TOP(kt_obj_is_exact_type(obj, &kt_type_fun_bc)
                    ? kt_obj_fun_bc_call(obj, n_pos, (unum >> 8) & 0xff, call_args)
                    : kt_call_function_n_kw(obj, n_pos, (unum >> 8) & 0xff, call_args));
        CHECK_POINT();
        DISPATCH();
    }
    op_CALL_METHOD_STAR:
        DECODE_UINT();
        sp -= (unum & 0xff) + 2 * ((unum >> 8) & 0xff) + 2;
        SET_TOP(kt_call_method_n_kw_var(true, unum, sp));
        DISPATCH();

    op_CALL_INTRINSIC_1:
        DECODE_UINT();
        SET_TOP(kt_call_intrinsic_1(unum, TOP()));
        DISPATCH();
    op_CALL_INTRINSIC_2:
        DECODE_UINT();
        // The second argument was pushed last; the result replaces the first.
        obj = POP();
        SET_TOP(kt_call_intrinsic_2(unum, TOP(), obj));
        DISPATCH();

    op_UNARY_OP_MULTI:
        SET_TOP(kt_unary_op((kt_unary_op_t)(ip[-1] - KT_BC_UNARY_OP_MULTI), TOP()));
        DISPATCH();
    op_BINARY_OP_MULTI: {
        kt_binary_op_t op = (kt_binary_op_t)(ip[-1] - KT_BC_BINARY_OP_MULTI);
        kt_obj_t rhs = POP();
        kt_obj_t lhs = TOP();
        // Only pairs of small ints come in here. Each case that can answer dispatches from within
        // the switch; a break leaves the operands to the general operation at the end.
        if (both_small_ints(lhs, rhs)) {
            // The tagged words keep the order of the values, 2 being 5 and 3 being 7, so
            // comparisons need no untagging.
            kt_int_t a = (kt_int_t)lhs, b = (kt_int_t)rhs; // the words: value * 2 + 1
            switch (op) {
                case KT_BINARY_OP_LESS:
                    SET_TOP(kt_obj_new_bool(a < b));
                    DISPATCH();
                case KT_BINARY_OP_MORE:
                    SET_TOP(kt_obj_new_bool(a > b));
                    DISPATCH();
                case KT_BINARY_OP_EQUAL:
                    SET_TOP(kt_obj_new_bool(a == b));
                    DISPATCH();
                case KT_BINARY_OP_LESS_EQUAL:
                    SET_TOP(kt_obj_new_bool(a <= b));
                    DISPATCH();
                case KT_BINARY_OP_MORE_EQUAL:
                    SET_TOP(kt_obj_new_bool(a >= b));
                    DISPATCH();
                case KT_BINARY_OP_NOT_EQUAL:
                    SET_TOP(kt_obj_new_bool(a != b));
                    DISPATCH();
                case KT_BINARY_OP_ADD:
                case KT_BINARY_OP_INPLACE_ADD: {
                    // Small ints are a bit shorter than the word, so the sum cannot overflow it.
                    // One that no longer fits a small int goes to kt_binary_op.
                    kt_int_t r = kt_obj_small_int_value(lhs) + kt_obj_small_int_value(rhs);
                    if (kt_small_int_fits(r)) {
                        SET_TOP(kt_obj_new_small_int(r));
                        DISPATCH();
                    }
                    break;
                }
                case KT_BINARY_OP_SUBTRACT:
                case KT_BINARY_OP_INPLACE_SUBTRACT: {
                    kt_int_t r = kt_obj_small_int_value(lhs) - kt_obj_small_int_value(rhs);
                    if (kt_small_int_fits(r)) {
                        SET_TOP(kt_obj_new_small_int(r));
                        DISPATCH();
                    }
                    break;
                }
                case KT_BINARY_OP_AND:
                case KT_BINARY_OP_INPLACE_AND:
                    // Both tag bits are 1, so AND and OR keep the tag: 6 and 3 are the words 13
                    // and 7, and 13 & 7 is 5, the word of 2.
                    SET_TOP(lhs & rhs);
                    DISPATCH();
                case KT_BINARY_OP_OR:
                case KT_BINARY_OP_INPLACE_OR:
                    SET_TOP(lhs | rhs);
                    DISPATCH();
                case KT_BINARY_OP_XOR:
                case KT_BINARY_OP_INPLACE_XOR:
                    // XOR cancels the two tag bits, so the tag is put back: 13 ^ 7 is 10, and 11
                    // is the word of 5.
                    SET_TOP((lhs ^ rhs) | 1);
                    DISPATCH();
                case KT_BINARY_OP_MULTIPLY:
                case KT_BINARY_OP_INPLACE_MULTIPLY: {
                    // Multiplied in 64 bits, as the product of two small ints may need about twice
                    // the width of one. The range is checked before the result is narrowed.
                    int64_t p = (int64_t)kt_obj_small_int_value(lhs) * kt_obj_small_int_value(rhs);
                    if (p >= KT_SMALL_INT_MIN && p <= KT_SMALL_INT_MAX) {
                        SET_TOP(kt_obj_new_small_int((kt_int_t)p));
                        DISPATCH();
                    }
                    break;
                }
                case KT_BINARY_OP_MODULO:
                case KT_BINARY_OP_INPLACE_MODULO:
                    // A zero divisor is left to the general operation.
                    if (rhs != kt_obj_new_small_int(0)) {
                        SET_TOP(kt_obj_new_small_int(
                            kt_small_int_modulo(kt_obj_small_int_value(lhs), kt_obj_small_int_value(rhs))));
                        DISPATCH();
                    }
                    break;
                case KT_BINARY_OP_FLOOR_DIVIDE:
                case KT_BINARY_OP_INPLACE_FLOOR_DIVIDE:
                    // Dividing by -1 is left out as well as by 0: the smallest small int divided
                    // by -1 is one more than the largest.
                    if (rhs != kt_obj_new_small_int(0) && rhs != kt_obj_new_small_int(-1)) {
                        SET_TOP(kt_obj_new_small_int(
                            kt_small_int_floor_divide(kt_obj_small_int_value(lhs), kt_obj_small_int_value(rhs))));
                        DISPATCH();
                    }
                    break;
                default:
                    break;
            }
        }
        // Only two floats are handled here; a float with an int, and the operators without a case,
        // go to the general operation.
        if (kt_obj_is_float(lhs) && kt_obj_is_float(rhs)) {
            kt_float_t a = kt_obj_float_get(lhs), b = kt_obj_float_get(rhs);
            switch (op) {
                case KT_BINARY_OP_ADD:
                case KT_BINARY_OP_INPLACE_ADD:
                    SET_TOP(kt_obj_new_float(a + b));
                    DISPATCH();
                case KT_BINARY_OP_SUBTRACT:
                case KT_BINARY_OP_INPLACE_SUBTRACT:
                    SET_TOP(kt_obj_new_float(a - b));
                    DISPATCH();
                case KT_BINARY_OP_MULTIPLY:
                case KT_BINARY_OP_INPLACE_MULTIPLY:
                    SET_TOP(kt_obj_new_float(a * b));
                    DISPATCH();
                case KT_BINARY_OP_LESS:
                    SET_TOP(kt_obj_new_bool(a < b));
                    DISPATCH();
                case KT_BINARY_OP_MORE:
                    SET_TOP(kt_obj_new_bool(a > b));
                    DISPATCH();
                case KT_BINARY_OP_LESS_EQUAL:
                    SET_TOP(kt_obj_new_bool(a <= b));
                    DISPATCH();
                case KT_BINARY_OP_MORE_EQUAL:
                    SET_TOP(kt_obj_new_bool(a >= b));
                    DISPATCH();
                default:
                    break;
            }
        }
        // lhs still occupies the top slot and is replaced by the result; rhs was popped above.
        SET_TOP(kt_binary_op(op, lhs, rhs));
        DISPATCH();
    }

    op_RETURN_VALUE:
    // END_FINALLY comes back to this label when a finally body that a return had to run first is
    // done.
    return_loop:
        while (exc_sp >= exc_stack) {
            kt_exc_stack_t *e = exc_sp;
            if (!kt_exc_stack_is_finally(e)) {
                exc_sp = e - 1;
            } else if (e->handler <= code_state->ip) {
                sp = leave_running_finally(e, sp);
                exc_sp = e - 1;
            } else {
                obj = TOP();
                // Going back to the saved pointer drops what the block had left on the stack, such
                // as loop iterators; the return value is carried over in obj.
                sp = kt_exc_stack_sp(e);
                PUSH(obj);
                // The value below and -1 on top are the form in which with_cleanup and END_FINALLY
                // recognise a return in progress.
                PUSH(kt_obj_new_small_int(-1));
                ip = e->handler;
                DISPATCH();
            }
        }
        // The catch point refers to this C++ frame and has to be removed before each return from
        // it.
        nlr_pop();
        code_state->sp = sp;
        background_callback_run_all();
        return KT_VM_RETURN_NORMAL;

    op_RAISE_OBJ:
        obj = kt_make_raise_obj(TOP());
        goto raise_with_context;
    op_RAISE_FROM:
        obj = kt_make_raise_obj(sp[-1]);
        // A cause given as a class is instantiated; anything else, None included, is stored as it
        // is.
        kt_store_attr(obj, KT_QSTR___cause__, kt_obj_is_exception_type(sp[0]) ? kt_make_raise_obj(sp[0]) : sp[0]);
    raise_with_context: {
        kt_obj_t handled = current_handled_exception(exc_sp, exc_stack);
        // An exception raised again in its own handler must not become its own context. Unlike the
        // handler's chaining further down, this replaces a context the exception already has.
        if (handled != KT_OBJ_NULL && handled != obj) {
            kt_store_attr(obj, KT_QSTR___context__, handled);
        }
        RAISE(obj);
    }
    op_RAISE_LAST:
        // The search also covers the calling frames, so a bare raise works in a function called
        // from an except block.
        obj = kt_vm_handled_exception();
        if (obj == KT_OBJ_NULL) {
            obj = kt_obj_new_exception_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("no active exception to reraise"));
        }
        RAISE(obj);

    op_YIELD_VALUE:
        nlr_pop();
        // ip is already past the yield, so the frame resumes with the next opcode. The yielded
        // value stays in the top slot.
        code_state->ip = ip;
        code_state->sp = sp;
        // The count of active entries, from which the next execute sets exc_sp again.
        code_state->exc_sp_idx = (uint16_t)(exc_sp - exc_stack + 1);
        return KT_VM_RETURN_YIELD;
    op_YIELD_FROM: {
        kt_obj_t thrown = KT_OBJ_NULL;
        // The stack holds the sub-generator and, on top, the value to send. A thrown exception
        // takes the place of that value.
        kt_obj_t send = TOP();
        if (inject_exc != KT_OBJ_NULL) {
            thrown = inject_exc;
            inject_exc = KT_OBJ_NULL;
            send = KT_OBJ_NULL;
        }
        code_state->sp = sp - 1; // the sub-generator's slot, for the StopIteration shortcut
        kt_obj_t result;
        kt_vm_return_kind_t kind = kt_resume(sp[-1], send, thrown, &result);
        if (kind == KT_VM_RETURN_YIELD) {
            SET_TOP(result);
            nlr_pop();
            // Goes back to this opcode, which has no operand, so each resumption runs YIELD_FROM
            // again until the sub-generator has ended.
            code_state->ip = ip - 1;
            code_state->sp = sp;
            code_state->exc_sp_idx = (uint16_t)(exc_sp - exc_stack + 1);
            return KT_VM_RETURN_YIELD;
        }
        // The sub-generator has finished. Its result replaces both slots and is the value of the
        // expression.
        if (kind == KT_VM_RETURN_NORMAL) {
            --sp;
            SET_TOP(result);
            // A sub-generator that ends quietly on GeneratorExit does not stop the exception: this
            // generator is being closed too, so it is raised here as well.
            if (thrown != KT_OBJ_NULL && kt_obj_exception_match(thrown, &kt_type_GeneratorExit)) {
                RAISE(kt_make_raise_obj(thrown));
            }
            DISPATCH();
        }
        RAISE(result);
    }

    op_IMPORT_NAME:
        DECODE_QSTR();
        obj = POP();
        SET_TOP(kt_import_name(qst, obj, TOP()));
        DISPATCH();
    op_IMPORT_FROM:
        DECODE_QSTR();
        // The module stays below the imported object, ready for the next name of the same
        // statement.
        obj = kt_import_from(TOP(), qst);
        PUSH(obj);
        DISPATCH();
    op_IMPORT_STAR:
        kt_import_all(POP());
        DISPATCH();

    op_unimplemented:
        // The exception is returned at once without a look at the exception entries, so no handler
        // of this function can catch it.
        nlr_pop();
        code_state->state[0] =
            kt_obj_new_exception_msg_varg(&kt_type_NotImplementedError, KT_ERROR_TEXT("opcode 0x%02x not implemented"),
                                          (unsigned)ip[-1]);
        return KT_VM_RETURN_EXCEPTION;

#undef DISPATCH
#undef DECODE_UINT
#undef DECODE_QSTR
#undef DECODE_SJUMP
#undef DECODE_UJUMP
#undef PUSH
#undef POP
#undef TOP
#undef SET_TOP
#undef RAISE
#undef CHECK_POINT
    }

// Decides where an exception goes: the end of a for loop or yield from, a handler of this frame,
// or the caller. Each way but the last stores the new ip and sp and starts the frame again.
exception_handler: {
    // The catch point is gone here: nothing below may raise until it is registered again.
    const byte *code_ip = code_state->ip;
    if (is_stop_iteration(exc)) {
        if (*code_ip == KT_BC_FOR_ITER) {
            // The register ip is lost by now, so the loop's offset is decoded a second time from
            // the stored opcode address.
            const byte *ip = code_ip + 1;
            kt_int_t offset = kt_decode_jump(&ip, false);
            code_state->ip = ip + offset;
            // FOR_ITER stored its sp, so this removes exactly the iterator's four slots, as its
            // own exit does.
            code_state->sp -= 4;
            goto run_code_state;
        }
        if (*code_ip == KT_BC_YIELD_FROM) {
            *code_state->sp = kt_obj_exception_get_value(exc);
            // YIELD_FROM had pointed the stored sp at the sub-generator's slot, so the value is in
            // place and only the opcode has to be stepped over.
            code_state->ip = code_ip + 1;
            goto run_code_state;
        }
    }
    // The parts an except* clause takes and the rest raised again at its end were raised
    // here already: they get no new entry and no context.
    bool again = (code_ip[0] == KT_BC_CALL_INTRINSIC_1 && code_ip[1] == KT_INTRINSIC1_EXCEPT_STAR_ENTER) ||
                 (code_ip[0] == KT_BC_CALL_INTRINSIC_2 && code_ip[1] == KT_INTRINSIC2_EXCEPT_STAR_RERAISE);
    // END_FINALLY and a bare raise pass on an exception that was recorded when it was first
    // raised; another entry would list this frame twice.
    if (*code_ip != KT_BC_END_FINALLY && *code_ip != KT_BC_RAISE_LAST && !again) {
        add_traceback(exc, code_state);
    }
    // An exception raised while another is handled (by a call, a subscript, an __exit__) is
    // chained to it, found before the running handlers are dropped. One that already has a
    // context keeps it: that was set where it was raised, in a frame nearer to it.
    kt_obj_t outer = again ? KT_OBJ_NULL : current_handled_exception(exc_sp, exc_stack);
    if (outer != KT_OBJ_NULL && outer != exc) {
        kt_obj_exception_t *native = kt_obj_exception_get_native(exc);
        if (native->context == KT_OBJ_NULL) {
            native->context = outer;
        }
    }
    kt_exc_stack_t *e = exc_sp;
    // An entry whose handler starts at or before the failing opcode is already running that
    // handler and cannot catch what it raises. Such entries are dropped, and the next one outwards
    // gets its turn.
    while (e >= exc_stack && e->handler <= code_ip) {
        --e;
    }
    exc_sp = e;
    if (e < exc_stack) {
        code_state->state[0] = exc;
        return KT_VM_RETURN_EXCEPTION;
    }
    // Marks the handler as running. The entry stays on the exception stack until POP_EXCEPT_JUMP
    // or END_FINALLY drops it.
    e->prev_exc = exc;
    // Restoring the saved pointer drops the operands of the interrupted expression; the handler
    // starts with the exception on top.
    kt_obj_t *sp = kt_exc_stack_sp(e);
    *++sp = exc;
    code_state->sp = sp;
    code_state->ip = e->handler;
    goto run_code_state;
}
}

} // namespace

// Every frame that runs, a call's or a resumed generator's, counts towards the recursion limit;
// one beyond it ends as by an exception, so the caller restores what it set up.
kt_vm_return_kind_t kt_execute_bytecode(kt_code_state_t *code_state, kt_obj_t inject_exc) {
    // A refused frame was not entered, so this return skips kt_frame_leave and leaves the list of
    // running frames alone.
    if (!kt_frame_enter()) {
        code_state->state[0] = kt_recursion_error();
        return KT_VM_RETURN_EXCEPTION;
    }
    // Links the frame into the thread's list of running frames, innermost first, which
    // kt_vm_handled_exception walks. A generator is on it only while it runs.
    code_state->prev_running = KT_STATE_THREAD(running_code_state);
    KT_STATE_THREAD(running_code_state) = code_state;
    // Escaping exceptions come back as a return kind and not as a jump, so the two restoring steps
    // below are reached for them too.
    kt_vm_return_kind_t kind = execute(code_state, inject_exc);
    KT_STATE_THREAD(running_code_state) = code_state->prev_running;
    kt_frame_leave();
    return kind;
}

kt_obj_t kt_vm_handled_exception() {
    // Goes from the innermost running frame outwards and takes the first handled exception, so a
    // function called from a handler sees its caller's.
    for (kt_code_state_t *cs = KT_STATE_THREAD(running_code_state); cs != nullptr; cs = cs->prev_running) {
        kt_obj_t exc = current_handled_exception(cs->exc_sp, kt_code_state_exc_stack(cs));
        if (exc != KT_OBJ_NULL) {
            return exc;
        }
    }
    return KT_OBJ_NULL;
}
