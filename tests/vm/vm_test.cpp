// The interpreter over hand-assembled bytecode: check points, pending interrupts, uncatchable
// unknown opcodes, tracebacks and the recursion guards.

#include "py/objdict.h"
#include "py/objfun.h"
#include "py/pystack.h"
#include "py/stackctrl.h"
#include "supervisor/shared/background_callback.h"
#include "tests/vm/bc_asm.h"
#include "tests/vm/vm_test_support.h"

namespace {

using Interpreter = VmTest;

// Calls fun with no arguments and returns the exception it raised, or KT_OBJ_NULL after a normal
// return. *result is written only on a normal return, so check the exception before reading it.
kt_obj_t run(kt_obj_t fun, kt_obj_t *result = nullptr) {
    return kt_test_catch([&] {
        kt_obj_t r = kt_call_function_0(fun);
        if (result != nullptr) {
            *result = r;
        }
    });
}

int interrupt_after_runs = 0;

// Testing for equality schedules a single interrupt: with 1000, runs 1 to 999 do nothing and run
// 1000 requests it.
void interrupt_when_due() {
    if (test_background_runs == interrupt_after_runs) {
        kt_sched_keyboard_interrupt();
    }
}

background_callback_t requeued;
int requeued_runs = 0;

// Puts itself back on the queue each time it runs, so work is pending again at the next check
// point.
void requeue_self(void *data) {
    (void)data;
    ++requeued_runs;
    background_callback_add(&requeued, requeue_self, nullptr);
}

} // namespace

TEST_F(Interpreter, InterruptStopsAnEmptyLoopAtItsNextJump) {
    // while True: pass
    test_module m;
    test_asm f(m, "spin");
    f.state(1);
    f.label(0);
    // The label is the jump itself, so no other instruction in the loop could notice the
    // interrupt.
    f.op_jump(KT_BC_JUMP, 0);
    test_background_runs = 0;
    interrupt_after_runs = 1000;
    test_background_hook = interrupt_when_due;
    kt_obj_t exc = run(f.function());
    // The hook is global; left set, it would go on firing in later tests.
    test_background_hook = nullptr;
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_KeyboardInterrupt);
    EXPECT_EQ(test_background_runs, 1000); // the jump that saw the interrupt was the last
    // Raising the interrupt has to empty the pending slot, or it could be raised again at a later
    // check point.
    EXPECT_EQ(KT_STATE_THREAD(kt_pending_exception), KT_OBJ_NULL);
}

TEST_F(Interpreter, BackgroundWorkRunsAtEveryCheckPoint) {
    // i = 0; while i < 10: i += 1; return i
    test_module m;
    test_asm f(m, "count");
    // One local, i, plus at most two stacked values, such as i and 10 for the comparison.
    f.state(1 + 2);
    f.load_int(0);
    f.store_local(0);
    f.label(0);
    f.load_local(0);
    f.load_int(10);
    f.binary(KT_BINARY_OP_LESS);
    // This jump counts as a check point whether taken or not: ten tests pass, and the eleventh,
    // with i at 10, leaves the loop.
    f.op_jump(KT_BC_POP_JUMP_IF_FALSE, 1);
    f.load_local(0);
    f.load_int(1);
    f.binary(KT_BINARY_OP_INPLACE_ADD);
    f.store_local(0);
    f.op_jump(KT_BC_JUMP, 0);
    f.label(1);
    f.load_local(0);
    f.ret();
    kt_obj_t fun = f.function();
    test_background_runs = 0;
    requeued_runs = 0;
    background_callback_add(&requeued, requeue_self, nullptr);
    kt_obj_t result;
    ASSERT_EQ(run(fun, &result), KT_OBJ_NULL);
    EXPECT_EQ(result, kt_obj_new_small_int(10));
    // Two jumps per iteration, the final failing test and the return.
    EXPECT_EQ(test_background_runs, 2 * 10 + 1 + 1);
    EXPECT_EQ(requeued_runs, test_background_runs);
    // requeue_self is still queued here and would carry over into the next test.
    background_callback_reset();
}

TEST_F(Interpreter, UnknownOpcodeIsNotCatchableInItsFunction) {
    // try: <byte 0x00> except: return None
    test_module m;
    test_asm f(m, "bad");
    f.state(1 + 1, 1);
    // The handler is already active when the bad byte runs. If it caught the error, the function
    // would return None and run would report no exception.
    f.op_jump(KT_BC_SETUP_EXCEPT, 0);
    f.op(0x00);
    f.label(0);
    f.op(KT_BC_LOAD_NONE);
    f.ret();
    kt_obj_t exc = run(f.function());
    EXPECT_EQ(test_exc_text(exc), "NotImplementedError: opcode 0x00 not implemented");
}

TEST_F(Interpreter, TracebackEntriesCarryFileLineAndFunction) {
    // Line 3 of "test.py": raise ValueError (inside g called from f on line 7).
    test_module m;
    test_asm g(m, "g");
    g.state(1);
    g.line(3);
    g.op_qstr(KT_BC_LOAD_GLOBAL, "ValueError");
    g.op(KT_BC_RAISE_OBJ);
    test_asm f(m, "f");
    f.state(1);
    f.line(7);
    f.op_qstr(KT_BC_LOAD_GLOBAL, "g");
    f.call(0);
    f.ret();
    kt_obj_t gf = g.function();
    // f looks g up by name when it runs, so g must be in the globals before f is called.
    kt_obj_dict_store(KT_OBJ_FROM_PTR(m.globals()), kt_obj_new_qstr(qstr_from_str("g")), gf);
    kt_obj_t exc = run(f.function());
    ASSERT_EQ(kt_obj_get_type(exc), &kt_type_ValueError);
    size_t n;
    size_t *tb;
    kt_obj_exception_get_traceback(exc, &n, &tb);
    // An entry takes three slots, file, line and function, with the innermost call first: g fills
    // 0 to 2 and f fills 3 to 5.
    ASSERT_EQ(n, 6u);
    EXPECT_STREQ(qstr_str(tb[0]), "test.py");
    EXPECT_EQ(tb[1], 3u);
    EXPECT_STREQ(qstr_str(tb[2]), "g");
    EXPECT_EQ(tb[4], 7u);
    EXPECT_STREQ(qstr_str(tb[5]), "f");
}

TEST_F(Interpreter, BareRaiseOutsideAHandler) {
    test_module m;
    test_asm f(m, "f");
    f.state(1);
    f.op(KT_BC_RAISE_LAST);
    EXPECT_EQ(test_exc_text(run(f.function())), "RuntimeError: no active exception to reraise");
}

namespace {

// def f(): return f()
kt_obj_t recursion_error(test_module &m) {
    test_asm f(m, "f");
    // With no locals, one slot is enough: the call's result replaces the function that was called.
    f.state(1);
    f.op_qstr(KT_BC_LOAD_GLOBAL, "f");
    f.call(0);
    f.ret();
    kt_obj_t fun = f.function();
    // Without this entry the first call would fail on the name lookup instead of recursing.
    kt_obj_dict_store(KT_OBJ_FROM_PTR(m.globals()), kt_obj_new_qstr(qstr_from_str("f")), fun);
    return run(fun);
}

} // namespace

TEST_F(Interpreter, DeepRecursionExhaustsThePythonStack) {
    test_module m;
    kt_obj_t exc = recursion_error(m);
    EXPECT_EQ(test_exc_text(exc), "RuntimeError: pystack exhausted");
    EXPECT_EQ(kt_pystack_usage(), 0u); // every frame was given back on the way out
}

// Turns the limits round compared with VmTest: 200 KiB of pystack instead of 16, and a
// machine-stack limit of 512 KiB, so the same recursion ends at the other guard. The exception
// text shows which one fired.
class DeepNativeRecursion : public ::testing::Test {
  protected:
    void SetUp() override {
        kt_test_vm_config_t config;
        config.pystack_bytes = 200 * 1024; // more frames than the machine-stack limit below allows
        config.heap_bytes = 64 * 1024;
        kt_test_vm_init(config);
        kt_init();
        kt_stack_set_limit(512 * 1024);
    }
    void TearDown() override { kt_test_vm_deinit(); }
};

TEST_F(DeepNativeRecursion, HitsTheMachineStackGuardFirst) {
    test_module m;
    kt_obj_t exc = recursion_error(m);
    EXPECT_EQ(test_exc_text(exc), "RecursionError: maximum recursion depth exceeded");
}
