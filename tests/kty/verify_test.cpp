// The verifier refuses each kind of code block the interpreter could not run safely, naming the
// fault; hand-assembled blocks show one fault each.

#include "py/bcverify.h"
#include "py/runtime0.h"
#include "tests/kty/kty_support.h"
#include "tests/vm/bc_asm.h"

namespace {

using Verifier = KtyTest;

// "ok", or what the verifier found wrong.
std::string verdict(test_module &m, kt_raw_code_t *rc) {
    // Adding an entry to each table gives its size (the entry is then part of it).
    size_t n_qstr = m.qstr_index("table size") + 1;
    size_t n_obj = m.const_index(kt_const_none) + 1;
    // The sizes come from entries added after the block was assembled, because the block is built
    // before it is passed in here. The constants pointer is taken last, so it belongs to the
    // tables as they stand at the check.
    kt_bc_verify_tables_t tables = {&m.context()->constants, n_qstr, n_obj};
    kt_bc_verify_fault_t fault;
    return kt_bc_verify(rc, &tables, &fault) ? "ok" : fault.what;
}

// Label numbers are plain integers local to one block: L1 is 1 and L2 is 2. The last test needs a
// third label and writes it as a bare 3, so a new name added here must not collide with it.
enum { L1 = 1, L2 };

// A child function whose one parameter is a free variable (a cell a closure passes in).
kt_raw_code_t *child_with_free_cell(test_module &m, test_asm &child) {
    // Two words of state: local 0, which holds the cell, and the one stack word that LOAD_CELL
    // fills.
    child.params({"*"}, 1).state(2);
    child.op_uint(KT_BC_LOAD_CELL, 0);
    child.ret();
    return child.raw_code();
}

// The builder is a plain function pointer, so the lambdas below cannot capture anything and have
// to get everything they use from the module passed in.
struct fault_case_t {
    const char *fault;
    kt_raw_code_t *(*build)(test_module &m);
};

// The fault text is compared whole with the verifier's, so rewording a message there means
// changing it here. Two cases may share a text when different code leads to the same fault.
const fault_case_t FAULTS[] = {
    {"stack underflow", [](test_module &m) {
         test_asm a(m, "f");
         // The stack is empty on entry, so this pop takes a value that is not there. The load and
         // return after it are well formed, which leaves the pop as the fault.
         a.op(KT_BC_POP_TOP);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"runs off the end of the code", [](test_module &m) {
         test_asm a(m, "f");
         a.op(KT_BC_LOAD_NONE);
         return a.raw_code();
     }},
    {"not an opcode", [](test_module &m) {
         test_asm a(m, "f");
         a.op(0x00);
         return a.raw_code();
     }},
    {"jump target", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op(KT_BC_JUMP);
         // The offset is stored with a bias, so bias + 1 means one byte forward. That skips the
         // opcode byte of LOAD_SMALL_INT and lands on its operand.
         a.op(KT_JUMP_SIGNED_BIAS_1 + 1); // into the operand of the next instruction
         a.op_sint(KT_BC_LOAD_SMALL_INT, 1);
         a.ret();
         return a.raw_code();
     }},
    {"small integer", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op(KT_BC_LOAD_SMALL_INT);
         // Five bytes with seven payload bits each make 35 bits. Read from the most significant
         // group, 0x0f and four times 0x7f join to 4 + 28 = 32 one bits, which is -1 as a 32-bit
         // word.
         for (uint8_t b : {0x8f, 0xff, 0xff, 0xff, 0x7f}) {
             a.op(b); // -1 with 35 bits: beyond a small integer
         }
         a.ret();
         return a.raw_code();
     }},
    {"qstr index", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         // The index has to stay beyond the table size that verdict measures. If a new test_module
         // ever held more than 50 names, this operand would become valid and the case would fail.
         a.op_uint(KT_BC_LOAD_NAME, 50);
         a.ret();
         return a.raw_code();
     }},
    {"constant index", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op_uint(KT_BC_LOAD_CONST_OBJ, 50);
         a.ret();
         return a.raw_code();
     }},
    {"child index", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         // No child was attached to this block, so no child index is valid.
         a.op_child(KT_BC_MAKE_FUNCTION, 3);
         a.ret();
         return a.raw_code();
     }},
    {"local beyond the frame", [](test_module &m) {
         test_asm a(m, "f");
         // A frame of two words has slots 0 and 1, so the name given to slot 2 points past it.
         a.state(2).local_names({{0, "x"}, {2, "y"}});
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"frame too small for its stack and locals", [](test_module &m) {
         // locals() would read the slot the value stack uses.
         test_asm a(m, "f");
         // The named local takes slot 0 and LOAD_NONE needs a stack word, so 1 + 1 = 2 words are
         // needed and the frame has one.
         a.state(1).local_names({{0, "x"}});
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"more defaults than parameters", [](test_module &m) {
         test_asm a(m, "f");
         // The last argument declares one default while the parameter list is empty.
         a.params({}, 0, 0, 1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"stack beyond the frame", [](test_module &m) {
         test_asm a(m, "f");
         a.state(1);
         a.op(KT_BC_LOAD_NONE);
         a.op(KT_BC_LOAD_NONE);
         // Popping back to one value does not help: the stack was already two deep in a frame of
         // one word.
         a.op(KT_BC_POP_TOP);
         a.ret();
         return a.raw_code();
     }},
    {"frame too small for its stack and locals", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2); // one stack word and local 1 need three
         a.op(KT_BC_LOAD_NONE);
         a.store_local(1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"cell operation on a plain local", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op_uint(KT_BC_LOAD_CELL, 0);
         a.ret();
         return a.raw_code();
     }},
    {"plain store over a cell", [](test_module &m) {
         test_asm a(m, "f");
         // Slot 0 holds a cell here, so a plain store would replace the cell itself instead of the
         // value inside it.
         a.state(2).cell(0);
         a.op(KT_BC_LOAD_NONE);
         a.store_local(0);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"FOR_ITER without its iterator", [](test_module &m) {
         test_asm a(m, "f");
         // The frame has room for the four values and a loop item, 4 + 1 = 5 of 6 words, so its
         // size is not what gets refused.
         a.state(6);
         for (int i = 0; i < 4; ++i) {
             a.op(KT_BC_LOAD_NONE); // four plain values are no iterator
         }
         a.op_jump(KT_BC_FOR_ITER, L1);
         a.op(KT_BC_POP_TOP);
         a.label(L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"comprehension store into something it did not build", [](test_module &m) {
         test_asm a(m, "f");
         a.state(3);
         // The operand below names the list kind, but the container on the stack is this empty
         // tuple.
         a.op_uint(KT_BC_BUILD_TUPLE, 0);
         a.op(KT_BC_LOAD_NONE);
         a.op_uint(KT_BC_COMPREHENSION_STORE, KT_BC_COMP_KIND_LIST | (1 << 2));
         a.ret();
         return a.raw_code();
     }},
    {"operand is not a value", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op(KT_BC_LOAD_NULL); // the null word returned as a value
         a.ret();
         return a.raw_code();
     }},
    {"paths meet with different stacks", [](test_module &m) {
         test_asm a(m, "f");
         a.state(3);
         a.op(KT_BC_LOAD_TRUE);
         // The jump pops the condition, so the taken path reaches L1 with an empty stack and the
         // other path with one value. Both count, even though the condition is a constant true.
         a.op_jump(KT_BC_POP_JUMP_IF_TRUE, L1);
         a.op(KT_BC_LOAD_NONE);
         a.label(L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"yield outside a generator", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op(KT_BC_LOAD_NONE);
         a.op(KT_BC_YIELD_VALUE);
         a.ret();
         return a.raw_code();
     }},
    {"END_FINALLY without a handler", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         a.op(KT_BC_LOAD_NONE);
         // The same pair of None and END_FINALLY is accepted in the last test, where a
         // SETUP_FINALLY comes before it.
         a.op(KT_BC_END_FINALLY);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"more handlers than the frame holds", [](test_module &m) {
         test_asm a(m, "f");
         // The second argument is the number of handlers the frame can hold. With 0, the single
         // SETUP_EXCEPT below is already one too many.
         a.state(3, 0);
         a.op_jump(KT_BC_SETUP_EXCEPT, L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         a.label(L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"unwinding more blocks than there are", [](test_module &m) {
         test_asm a(m, "f");
         a.state(2);
         // The jump asks to unwind one block, but none has been set up.
         a.op_unwind(L1, 1);
         a.label(L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"POP_TOP of a marker", [](test_module &m) {
         // The finally body may be running a return: its slot is two words, not one value.
         test_asm a(m, "f");
         a.state(6, 1);
         a.op_jump(KT_BC_SETUP_FINALLY, L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         a.label(L1);
         a.op(KT_BC_POP_TOP);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"operand is not a value", [](test_module &m) {
         // DUP_TOP_TWO would copy a marker's lower word, a code address.
         test_asm a(m, "f");
         a.state(8, 1);
         a.op_jump(KT_BC_SETUP_FINALLY, L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         a.label(L1);
         a.op(KT_BC_LOAD_NONE);
         a.op(KT_BC_ROT_TWO);
         a.op(KT_BC_DUP_TOP_TWO);
         a.ret();
         return a.raw_code();
     }},
    {"an exception would restore a stack the instruction changed", [](test_module &m) {
         test_asm a(m, "f");
         a.state(4, 1);
         // This value lies below the handler, so L1 expects to find it in place. The pop and load
         // inside the protected code drop it and refill its slot, 1 to 0 to 1, and the equal depth
         // hides the change.
         a.op(KT_BC_LOAD_NONE);
         a.op_jump(KT_BC_SETUP_EXCEPT, L1);
         a.op(KT_BC_POP_TOP);
         a.op(KT_BC_LOAD_NONE); // rewrites the slot the handler would restore
         a.ret();
         a.label(L1);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
    {"function made without the cells it uses", [](test_module &m) {
         test_asm child(m, "g");
         // The call is made for what it assembles into child. Its result is not needed, since the
         // outer block takes the assembler itself.
         child_with_free_cell(m, child);
         test_asm a(m, "f");
         a.state(2).child(child);
         a.op_child(KT_BC_MAKE_FUNCTION, 0);
         a.ret();
         return a.raw_code();
     }},
    {"closure over something that is not a cell", [](test_module &m) {
         test_asm child(m, "g");
         child_with_free_cell(m, child);
         test_asm a(m, "f");
         a.state(2).child(child);
         a.op(KT_BC_LOAD_NONE);
         // One captured word is taken from the stack, and it is the None just pushed, where the
         // child expects a cell.
         a.op_child(KT_BC_MAKE_CLOSURE, 0, 1);
         a.ret();
         return a.raw_code();
     }},
    {"function made with defaults that do not match its parameters", [](test_module &m) {
         test_asm child(m, "g");
         child.params({"a", "b"}, 2, 0, 2).state(3);
         child.op(KT_BC_LOAD_NONE);
         child.ret();
         test_asm a(m, "f");
         a.state(3).child(child);
         a.op(KT_BC_LOAD_NONE);
         a.op_uint(KT_BC_BUILD_TUPLE, 1); // one default for two
         a.op(KT_BC_LOAD_NULL);
         a.op_child(KT_BC_MAKE_FUNCTION_DEFAULTS, 0);
         a.ret();
         return a.raw_code();
     }},
    {"module code with defaults or cells", [](test_module &m) {
         test_asm a(m, "f");
         // This block is handed to the verifier as the outermost one, so it is judged as module
         // code, where a parameter with a default is refused.
         a.params({"a"}, 1, 0, 1).state(2);
         a.op(KT_BC_LOAD_NONE);
         a.ret();
         return a.raw_code();
     }},
};

TEST_F(Verifier, RefusesEachUnsafeBlockForItsFault) {
    for (const fault_case_t &c : FAULTS) {
        // Each case gets its own module, so names and constants added by one case cannot make an
        // out-of-range index of another valid.
        test_module m;
        EXPECT_EQ(verdict(m, c.build(m)), c.fault);
    }
}

// The counterpart of the fault table: it fails when a check becomes so strict that it refuses
// ordinary code. It combines a cell, a finally handler, a loop and a closure in one block.
TEST_F(Verifier, AcceptsHandlersClosuresAndIteratorsUsedAsTheCompilerUsesThem) {
    test_module m;
    test_asm child(m, "g");
    child_with_free_cell(m, child);
    test_asm a(m, "f");
    a.state(10, 2).cell(0).child(child);
    // for x in (): pass, inside try/finally, then a closure over the cell.
    a.op(KT_BC_LOAD_NONE);
    a.op_uint(KT_BC_STORE_CELL, 0);
    a.op_jump(KT_BC_SETUP_FINALLY, L2);
    a.op_uint(KT_BC_BUILD_TUPLE, 0);
    a.op(KT_BC_GET_ITER_STACK);
    a.label(L1);
    // Each pass has to return to L1 at the same stack depth. FOR_ITER pushes an item, POP_TOP
    // drops it and the jump goes back; when the iterator is exhausted, control leaves for label 3.
    a.op_jump(KT_BC_FOR_ITER, 3);
    a.op(KT_BC_POP_TOP);
    a.op_jump(KT_BC_JUMP, L1);
    a.label(3);
    // On the normal path this None is what END_FINALLY finds. L2 is also the handler's target, so
    // the verifier must accept both ways of arriving there.
    a.op(KT_BC_LOAD_NONE);
    a.label(L2);
    a.op(KT_BC_END_FINALLY);
    // A plain load pushes the cell itself, which the closure needs. LOAD_CELL would push the None
    // stored in it, and the block would be refused.
    a.load_local(0);
    a.op_child(KT_BC_MAKE_CLOSURE, 0, 1);
    a.ret();
    EXPECT_EQ(verdict(m, a.raw_code()), "ok");
}

} // namespace
