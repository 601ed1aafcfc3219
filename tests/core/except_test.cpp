// Catch points, exception objects and their printed form.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/gc.h"
#include "py/misc.h"
#include "py/modtraceback.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/state.h"
#include "supervisor/shared/safe_mode.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Checks how exceptions are raised, caught, described and printed, calling the runtime's C
// interface directly rather than running scripts. The usual path is to build an exception object,
// change it through its attribute handler, render it into captured text and compare that with the
// exact expected string. Raising is exercised through nlr catch points or kt_test_catch, which
// hands back the exception that was raised. The tests read and alter runtime state reached through
// the KT_STATE macros, such as the emergency object, the reserve and the catch point list, so the
// fixture starts the VM before each test and shuts it down afterwards.
class Except : public ::testing::Test {
  protected:
    void SetUp() override { kt_test_vm_init(); }
    void TearDown() override { kt_test_vm_deinit(); }
};

// The print kind decides the form: for a ValueError holding 'x', PRINT_REPR gives
// "ValueError('x',)", while PRINT_STR gives the message text and PRINT_EXC puts the class name and
// a colon before it.
std::string text_of(kt_obj_t o, kt_print_kind_t kind) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, kind);
    return out.text;
}

// Renders the whole report, with chained exceptions and traceback, where text_of gives one
// object's text. The default limit of 0 prints every frame; a positive limit keeps that many
// outermost frames and a negative one that many innermost.
std::string printed(kt_obj_t exc, kt_int_t limit = 0) {
    kt_test_capture_t out;
    kt_obj_print_exception_with_limit(&out.print, exc, limit);
    return out.text;
}

// A null dest[0] asks the handler to load. It stays KT_OBJ_NULL if the exception has no such
// attribute, which is different from an attribute whose value is None.
kt_obj_t attr(kt_obj_t exc, qstr name) {
    kt_obj_t dest[2] = {KT_OBJ_NULL, KT_OBJ_NULL};
    kt_obj_exception_attr(exc, name, dest);
    return dest[0];
}

// The sentinel in dest[0] turns the same handler call into a store of dest[1], and the handler
// clears dest[0] to report that it took the value. A value of the wrong type can raise instead of
// returning, so such calls need a catch point around them.
bool store_attr(kt_obj_t exc, qstr name, kt_obj_t value) {
    kt_obj_t dest[2] = {KT_OBJ_SENTINEL, value};
    kt_obj_exception_attr(exc, name, dest);
    return dest[0] == KT_OBJ_NULL;
}

kt_obj_t str(const char *s) { return kt_obj_new_str(s, std::strlen(s)); }

// An exception raised in "inner" (line 3) called from "outer" (line 7) of "main.py".
kt_obj_t with_traceback(const kt_obj_type_t *type, const char *msg) {
    // The message goes through "%s", so a percent sign in msg is never read as a format.
    kt_obj_t e = kt_obj_new_exception_msg_varg(type, KT_ERROR_TEXT("%s"), msg);
    qstr file = qstr_from_str("main.py");
    kt_obj_exception_add_traceback(e, file, 3, qstr_from_str("inner"));
    kt_obj_exception_add_traceback(e, file, 7, qstr_from_str("outer"));
    kt_obj_exception_add_traceback(e, file, 9, 0);
    return e;
}

// The node has to stay the first member: the callback receives a pointer to the node and casts it
// back to the whole record.
struct callback_record {
    nlr_jump_callback_node_t node;
    int *counter;
};

void count_callback(nlr_jump_callback_node_t *node) { ++*((callback_record *)node)->counter; }

// The record lives in this function's own stack frame and is not popped here. The raise leaves the
// function by a jump, so the jump itself has to run the callback and unlink it, or the list would
// keep pointing into a dead frame.
__attribute__((noinline)) void raise_through_callback(int *counter) {
    callback_record rec;
    rec.counter = counter;
    nlr_push_jump_callback(&rec.node, count_callback);
    kt_raise_msg(&kt_type_ValueError, KT_ERROR_TEXT("through"));
}

} // namespace

TEST_F(Except, CatchPointsNestAndRestoreTheFrameStack) {
    nlr_buf_t outer;
    int counter = 0;
    // nlr_push returns 0 when the catch point is set and comes back a second time, nonzero, when a
    // raise jumps to it. The else branch is therefore the handler.
    if (nlr_push(&outer) == 0) {
        void *mark = KT_STATE_THREAD(pystack_cur);
        nlr_buf_t inner;
        if (nlr_push(&inner) == 0) {
            // Nothing frees these 64 bytes on the way out; the handler below expects the jump to
            // have put the frame stack back to `mark`.
            kt_pystack_alloc(64);
            raise_through_callback(&counter);
        } else {
            EXPECT_EQ(KT_STATE_THREAD(pystack_cur), mark); // the jump freed the frame stack
            EXPECT_EQ(counter, 1);
            EXPECT_EQ(KT_STATE_THREAD(nlr_jump_callback_top), nullptr);
            // The inner catch point is already unlinked when its handler runs. That is why the
            // raise that follows travels to the outer one instead of looping back here.
            EXPECT_EQ(KT_STATE_THREAD(nlr_top), &outer);
            nlr_raise(KT_OBJ_FROM_PTR(inner.ret_val));
        }
        FAIL() << "not reached";
    } else {
        EXPECT_EQ(kt_obj_get_type(KT_OBJ_FROM_PTR(outer.ret_val)), &kt_type_ValueError);
        EXPECT_EQ(KT_STATE_THREAD(nlr_top), nullptr);
    }
    // A callback popped on the normal path runs only when asked.
    callback_record rec{{}, &counter};
    nlr_push_jump_callback(&rec.node, count_callback);
    // True pops the callback and runs it, taking the counter from 1 to 2. The later pop with false
    // unlinks it without a call, so the count stays at 2.
    nlr_pop_jump_callback(true);
    nlr_push_jump_callback(&rec.node, count_callback);
    nlr_pop_jump_callback(false);
    EXPECT_EQ(counter, 2);
}

// No catch point is active here, so the raise has nowhere to land. EXPECT_EXIT runs the statement
// in a child process, and the exit code carries the reason as the base plus
// SAFE_MODE_NLR_JUMP_FAIL.
TEST_F(Except, AJumpWithoutACatchPointEntersSafeMode) {
    EXPECT_EXIT(kt_raise_msg(&kt_type_ValueError, nullptr),
                testing::ExitedWithCode(KT_TEST_RESET_EXIT_BASE + SAFE_MODE_NLR_JUMP_FAIL), "");
}

TEST_F(Except, TheClassTreeMatchesTheLanguage) {
    // Each row asks whether `sub` counts as a `base`. KeyboardInterrupt must not match Exception,
    // so that a handler for Exception lets it through, and KeyError and IndexError are siblings
    // that must not match each other.
    struct {
        const kt_obj_type_t *sub, *base;
        bool is;
    } cases[] = {
        {&kt_type_BrokenPipeError, &kt_type_OSError, true}, {&kt_type_IndentationError, &kt_type_Exception, true},
        {&kt_type_KeyboardInterrupt, &kt_type_Exception, false}, {&kt_type_ReloadException, &kt_type_BaseException, true},
        {&kt_type_NotImplementedError, &kt_type_RuntimeError, true}, {&kt_type_UnicodeError, &kt_type_ValueError, true},
        {&kt_type_FutureWarning, &kt_type_Warning, true}, {&kt_type_KeyError, &kt_type_IndexError, false},
        {&kt_type_ZeroDivisionError, &kt_type_ArithmeticError, true}, {&kt_type_StopIteration, &kt_type_Exception, true},
    };
    for (auto &c : cases) {
        EXPECT_EQ(kt_obj_exception_match(kt_obj_new_exception(c.sub), c.base), c.is) << c.sub->name;
        // The match accepts the class object itself as well as an instance, and both must give the
        // same answer.
        EXPECT_EQ(kt_obj_exception_match(KT_ROM_PTR(c.sub), c.base), c.is);
    }
    EXPECT_TRUE(kt_obj_is_exception_type(KT_ROM_PTR(&kt_type_OSError)));
    // int is a type but no exception class, so being a type is not enough.
    EXPECT_FALSE(kt_obj_is_exception_type(KT_ROM_PTR(&kt_type_int)));
    EXPECT_TRUE(kt_obj_is_exception_instance(kt_obj_new_exception(&kt_type_OSError)));
    EXPECT_FALSE(kt_obj_is_exception_instance(kt_const_none));
}

TEST_F(Except, PrintedFormsAndAttributes) {
    kt_obj_t two[2] = {kt_obj_new_small_int(1), kt_obj_new_small_int(2)};
    // The OSError rows show when a number becomes text: 2, 9 and 95 are known and print as "[Errno
    // n] ...", while 1000 is unknown and prints bare. TimeoutError given 2 also prints a bare "2",
    // so the lookup does not extend to that subclass. PRINT_EXC keeps the colon and space even for
    // an empty message, and a message made without arguments keeps its percent sign untouched.
    struct {
        kt_obj_t exc;
        kt_print_kind_t kind;
        const char *text;
    } cases[] = {
        {kt_obj_new_exception(&kt_type_ValueError), PRINT_STR, ""},
        {kt_obj_new_exception(&kt_type_ValueError), PRINT_EXC, "ValueError: "},
        {kt_obj_new_exception_args(&kt_type_ValueError, 2, two), PRINT_STR, "(1, 2)"},
        {kt_obj_new_exception_arg1(&kt_type_ValueError, str("x")), PRINT_REPR, "ValueError('x',)"},
        {kt_obj_new_exception_arg1(&kt_type_OSError, kt_obj_new_small_int(2)), PRINT_STR,
         "[Errno 2] No such file or directory"},
        {kt_obj_new_exception_arg1(&kt_type_OSError, kt_obj_new_small_int(9)), PRINT_STR, "[Errno 9] Bad file descriptor"},
        {kt_obj_new_exception_arg1(&kt_type_OSError, kt_obj_new_small_int(95)), PRINT_STR,
         "[Errno 95] Operation not supported"},
        {kt_obj_new_exception_arg1(&kt_type_OSError, kt_obj_new_small_int(1000)), PRINT_STR, "1000"},
        {kt_obj_new_exception_arg1(&kt_type_TimeoutError, kt_obj_new_small_int(2)), PRINT_STR, "2"},
        {kt_obj_new_exception_msg_varg(&kt_type_TypeError, KT_ERROR_TEXT("can't %q %d"), (qstr)KT_QSTR_append, 7),
         PRINT_EXC, "TypeError: can't append 7"},
        {kt_obj_new_exception_msg(&kt_type_ValueError, KT_ERROR_TEXT("100% sure")), PRINT_STR, "100% sure"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(text_of(c.exc, c.kind), c.text);
    }
    // With a description the number makes the class, and the text is the description given.
    kt_obj_t os2[2] = {kt_obj_new_small_int(2), str("x")};
    // OSError is requested, but two arguments with number 2 yield a FileNotFoundError. Code that
    // creates an OSError cannot assume the result has exactly the type it asked for.
    kt_obj_t e = kt_obj_new_exception_args(&kt_type_OSError, 2, os2);
    EXPECT_EQ(kt_obj_get_type(e), &kt_type_FileNotFoundError);
    EXPECT_EQ(text_of(e, PRINT_STR), "[Errno 2] x");
    EXPECT_EQ(text_of(attr(e, KT_QSTR_strerror), PRINT_STR), "x");
    kt_obj_t e1 = kt_obj_new_exception_arg1(&kt_type_OSError, kt_obj_new_small_int(2));
    // With the number alone, strerror comes from the built-in table; with a description, as above,
    // it is the description.
    EXPECT_EQ(text_of(attr(e1, KT_QSTR_strerror), PRINT_STR), "No such file or directory");
    EXPECT_EQ(attr(e1, KT_QSTR_errno), kt_obj_new_small_int(2));
    EXPECT_EQ(attr(kt_obj_new_exception(&kt_type_OSError), KT_QSTR_strerror), kt_const_none);
    kt_obj_t os3[3] = {kt_obj_new_small_int(2), str("x"), str("f")};
    kt_obj_t e3 = kt_obj_new_exception_args(&kt_type_OSError, 3, os3);
    // The third argument becomes the filename, and it is the same object, not a copy of its text.
    EXPECT_EQ(attr(e3, KT_QSTR_filename), os3[2]);
    EXPECT_EQ(attr(e3, KT_QSTR_filename2), kt_const_none);
    EXPECT_EQ(attr(kt_obj_new_exception_arg1(&kt_type_StopIteration, kt_obj_new_small_int(5)), KT_QSTR_value),
              kt_obj_new_small_int(5));
    EXPECT_EQ(attr(kt_obj_new_exception(&kt_type_StopIteration), KT_QSTR_value), kt_const_none);
    // A ValueError has no `value` at all, so the load leaves null, where an empty StopIteration
    // answers None.
    EXPECT_EQ(attr(kt_obj_new_exception(&kt_type_ValueError), KT_QSTR_value), KT_OBJ_NULL);
    EXPECT_EQ(attr(e, KT_QSTR___traceback__), kt_const_none); // nothing recorded yet

    kt_obj_t v = kt_obj_new_exception(&kt_type_ValueError);
    // Storing None as the cause is what `raise ... from None` does: the cause stays None, yet the
    // context is now marked as suppressed.
    EXPECT_TRUE(store_attr(v, KT_QSTR___cause__, kt_const_none));
    EXPECT_EQ(attr(v, KT_QSTR___suppress_context__), kt_const_true);
    EXPECT_EQ(attr(v, KT_QSTR___cause__), kt_const_none);
    // A traceback that is not a traceback object is refused by raising TypeError, not by a false
    // return.
    kt_obj_t exc = kt_test_catch([&] { store_attr(v, KT_QSTR___traceback__, kt_obj_new_small_int(3)); });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_TypeError);
    // Other attributes are the program's own, kept with the exception.
    EXPECT_TRUE(store_attr(v, KT_QSTR_text, kt_obj_new_small_int(4)));
    EXPECT_EQ(attr(v, KT_QSTR_text), kt_obj_new_small_int(4));
    // Zero positional arguments and one keyword pair, name then value: exception constructors take
    // no keywords and answer with TypeError.
    exc = kt_test_catch([] {
        kt_obj_t kw[2] = {kt_obj_new_qstr(KT_QSTR_value), kt_const_none};
        kt_obj_exception_make_new(&kt_type_ValueError, 0, 1, kw);
    });
    EXPECT_EQ(kt_obj_get_type(exc), &kt_type_TypeError);
}

TEST_F(Except, TracebacksChainsAndLimits) {
    kt_obj_t e = with_traceback(&kt_type_ValueError, "bad");
    const char *frames =
        "Traceback (most recent call last):\n"
        "  File \"main.py\", line 9\n"
        "  File \"main.py\", line 7, in outer\n"
        "  File \"main.py\", line 3, in inner\n";
    EXPECT_EQ(printed(e), std::string(frames) + "ValueError: bad\n");
    EXPECT_EQ(printed(e, 1), "Traceback (most recent call last):\n  File \"main.py\", line 9\nValueError: bad\n");
    EXPECT_EQ(printed(e, -1),
              "Traceback (most recent call last):\n  File \"main.py\", line 3, in inner\nValueError: bad\n");
    EXPECT_EQ(printed(e, -2),
              "Traceback (most recent call last):\n  File \"main.py\", line 7, in outer\n"
              "  File \"main.py\", line 3, in inner\nValueError: bad\n");

    kt_obj_t earlier = kt_obj_new_exception_msg(&kt_type_KeyError, KT_ERROR_TEXT("k"));
    ASSERT_TRUE(store_attr(e, KT_QSTR___context__, earlier));
    // The earlier exception comes first, then the linking sentence, then the newer one. It has no
    // traceback entries, so it gets no header, and KeyError shows its argument quoted.
    EXPECT_EQ(printed(e), "KeyError: 'k'\n\nDuring handling of the above exception, another exception occurred:\n\n" +
                              std::string(frames) + "ValueError: bad\n");
    // The context set above is still in place, but an explicit cause takes precedence and the
    // KeyError disappears from the report.
    ASSERT_TRUE(store_attr(e, KT_QSTR___cause__, kt_obj_new_exception(&kt_type_OSError)));
    EXPECT_EQ(printed(e), "OSError: \n\nThe above exception was the direct cause of the following exception:\n\n" +
                              std::string(frames) + "ValueError: bad\n");

    // An exception chained to itself prints once; an A<->B cycle prints each once.
    kt_obj_t self = kt_obj_new_exception_msg(&kt_type_ValueError, KT_ERROR_TEXT("me"));
    store_attr(self, KT_QSTR___context__, self);
    EXPECT_EQ(printed(self), "ValueError: me\n");
    kt_obj_t a = kt_obj_new_exception_msg(&kt_type_ValueError, KT_ERROR_TEXT("A"));
    kt_obj_t b = kt_obj_new_exception_msg(&kt_type_TypeError, KT_ERROR_TEXT("B"));
    store_attr(a, KT_QSTR___context__, b);
    store_attr(b, KT_QSTR___context__, a);
    // Printing starts at A and shows its context B first. B's link back to A is not followed,
    // otherwise the walk would never end.
    EXPECT_EQ(printed(a), "TypeError: B\n\nDuring handling of the above exception, another exception occurred:\n\n"
                          "ValueError: A\n");
    // `marked` must be false again once the report is done, or the state of one print would leak
    // into the next.
    EXPECT_FALSE(kt_obj_exception_get_native(a)->marked);

    store_attr(self, KT_QSTR___traceback__, kt_const_none);
    EXPECT_EQ(printed(kt_obj_new_small_int(5)), "5\n"); // not an exception: printed as it is
}

TEST_F(Except, TracebackModule) {
    // The module gives CPython's text: frames with a function name only (the entry of a
    // compile step is a SyntaxError's own place), the name alone for an empty message.
    kt_obj_t e = with_traceback(&kt_type_ValueError, "bad");
    store_attr(e, KT_QSTR___context__, kt_obj_new_exception(&kt_type_KeyError));
    kt_obj_t tb = attr(e, KT_QSTR___traceback__);
    // Joins the returned list with a "|" after every item, so the expected strings also pin down
    // where one item ends and the next begins. An item may hold several newlines, as the linking
    // sentence does.
    auto format = [](kt_obj_t exc, kt_obj_t value, kt_obj_t tbv, kt_obj_t limit, bool chain) {
        kt_obj_t list = kt_traceback_format_exception(exc, value, tbv, limit, chain);
        kt_obj_list_t *l = (kt_obj_list_t *)KT_OBJ_TO_PTR(list);
        std::string joined;
        for (size_t i = 0; i < l->len; ++i) {
            joined += text_of(l->items[i], PRINT_STR) + "|";
        }
        return joined;
    };
    const std::string frames = "Traceback (most recent call last):\n|  File \"main.py\", line 7, in outer\n|"
                               "  File \"main.py\", line 3, in inner\n|";
    EXPECT_EQ(format(e, KT_OBJ_NULL, KT_OBJ_NULL, kt_const_none, true),
              "KeyError\n|\nDuring handling of the above exception, another exception occurred:\n\n|" + frames +
                  "ValueError: bad\n|");
    // The three-part call of class, value and traceback gives the same text as passing the
    // instance alone. Without chaining, the KeyError is left out.
    EXPECT_EQ(format(KT_ROM_PTR(&kt_type_ValueError), e, tb, kt_const_none, false), frames + "ValueError: bad\n|");
    EXPECT_NE(attr(e, KT_QSTR___context__), kt_const_none); // chain=False leaves the context
    // A None traceback removes the frames and their header for this call only; the exception's own
    // traceback is put back, as the next check confirms.
    EXPECT_EQ(format(KT_ROM_PTR(&kt_type_ValueError), e, kt_const_none, kt_const_none, false), "ValueError: bad\n|");
    EXPECT_EQ(attr(e, KT_QSTR___traceback__), tb); // restored after a replaced tb
    // A positive limit keeps the outermost frames, a negative one the innermost, 0 none.
    EXPECT_EQ(format(e, KT_OBJ_NULL, KT_OBJ_NULL, kt_obj_new_small_int(1), false),
              "Traceback (most recent call last):\n|  File \"main.py\", line 7, in outer\n|ValueError: bad\n|");
    EXPECT_EQ(format(e, KT_OBJ_NULL, KT_OBJ_NULL, kt_obj_new_small_int(-1), false),
              "Traceback (most recent call last):\n|  File \"main.py\", line 3, in inner\n|ValueError: bad\n|");
    // Here 0 means no frames and no header, unlike kt_obj_print_exception_with_limit, where 0
    // means no limit.
    EXPECT_EQ(format(e, KT_OBJ_NULL, KT_OBJ_NULL, kt_obj_new_small_int(0), false), "ValueError: bad\n|");
    // Not an exception: its class and text.
    EXPECT_EQ(format(kt_const_none, KT_OBJ_NULL, KT_OBJ_NULL, kt_const_none, true), "NoneType: None\n|");

    // Three argument errors in turn: a value without its traceback is a ValueError, a traceback of
    // the wrong type is a TypeError, and True in the place of the output file is an OSError.
    struct {
        std::function<void()> f;
        const kt_obj_type_t *raises;
    } errors[] = {
        {[&] { kt_traceback_print_exception(e, e, KT_OBJ_NULL, kt_const_none, kt_const_none, true); }, &kt_type_ValueError},
        {[&] { kt_traceback_print_exception(e, e, kt_obj_new_small_int(1), kt_const_none, kt_const_none, true); },
         &kt_type_TypeError},
        {[&] { kt_traceback_print_exception(e, KT_OBJ_NULL, KT_OBJ_NULL, kt_const_none, kt_const_true, true); },
         &kt_type_OSError},
    };
    for (auto &c : errors) {
        EXPECT_EQ(kt_obj_get_type(kt_test_catch(c.f)), c.raises);
    }
    // Empties the console capture, so the comparison below sees nothing but the next print.
    // Console text ends its lines with "\r\n", where the list items above have a plain "\n".
    kt_test_take_console_output();
    kt_traceback_print_exception(e, KT_OBJ_NULL, KT_OBJ_NULL, kt_obj_new_small_int(1), kt_const_none, false);
    EXPECT_EQ(kt_test_take_console_output(),
              "Traceback (most recent call last):\r\n  File \"main.py\", line 7, in outer\r\nValueError: bad\r\n");
}

TEST_F(Except, RaisingWorksWithTheHeapExhaustedOrLocked) {
    // Locked: the exception comes without arguments, never a failure.
    gc_lock();
    kt_obj_t e = kt_obj_new_exception_msg_varg(&kt_type_ValueError, KT_ERROR_TEXT("n=%d"), 5);
    gc_unlock();
    EXPECT_EQ(kt_obj_get_type(e), &kt_type_ValueError);
    // Exhausted: the emergency object with the right class, its old history gone.
    kt_obj_exception_t *emergency = &KT_STATE_VM(kt_emergency_exception_obj);
    // Stale history is planted on the shared emergency object, to show that reusing it for a new
    // exception wipes what the last use left.
    emergency->context = kt_obj_new_exception(&kt_type_KeyError);
    emergency->suppress_context = true;
    // With automatic collection off, the blocks taken below cannot be reclaimed to satisfy a later
    // request, so the heap really stays full.
    KT_STATE_MEM(gc_auto_collect_enabled) = 0;
    std::vector<void *> hold;
    while (void *p = gc_alloc(16, 0)) {
        hold.push_back(p);
    }
    kt_obj_t full = kt_test_catch([] { kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("no room")); });
    // This test takes no reserve, so the raise falls back to the emergency object. The next test
    // takes the reserve and gets a normal exception instead.
    EXPECT_EQ(full, KT_OBJ_FROM_PTR(emergency));
    EXPECT_EQ(kt_obj_get_type(full), &kt_type_RuntimeError);
    EXPECT_EQ(emergency->context, KT_OBJ_NULL);
    EXPECT_FALSE(emergency->suppress_context);
    // Traceback entries go to the emergency record or are dropped, silently.
    kt_obj_exception_add_traceback(full, KT_QSTR__lt_module_gt_, 1, 0);
    for (void *p : hold) {
        gc_free(p);
    }
    // Start-up must detach the emergency exception from its traceback record and empty that
    // record, whether or not the entry added above was kept.
    kt_exceptions_init();
    EXPECT_EQ(emergency->context, KT_OBJ_NULL);
    EXPECT_EQ(emergency->traceback, &kt_const_empty_traceback_obj);
    EXPECT_EQ(KT_STATE_VM(kt_emergency_traceback_obj).len, 0u);
}

// With the reserve held, running out still gives a whole report: the exception with its
// message and its traceback entry; the reserve is taken again once there is room.
TEST_F(Except, TheReserveMakesTheReportOfRunningOutWhole) {
    kt_exception_reserve_take();
    KT_STATE_MEM(gc_auto_collect_enabled) = 0;
    std::vector<void *> hold;
    while (void *p = gc_alloc(16, 0)) {
        hold.push_back(p);
    }
    while (port_malloc(16, false) != nullptr) {
        // the heap cannot grow either (the next test rebuilds the port heap)
    }
    // The request for 100000 bytes fails, and the reserve is what leaves room to build the
    // MemoryError with its formatted message.
    kt_obj_t e = kt_test_catch([] { m_malloc(100000); });
    EXPECT_NE(e, KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_emergency_exception_obj)));
    EXPECT_EQ(kt_obj_get_type(e), &kt_type_MemoryError);
    kt_obj_exception_add_traceback(e, KT_QSTR__lt_module_gt_, 7, 0);
    kt_test_take_console_output();
    kt_obj_print_exception(&kt_plat_print, e);
    EXPECT_EQ(kt_test_take_console_output(), "Traceback (most recent call last):\r\n  File \"<module>\", line 7\r\n"
                                             "MemoryError: memory allocation failed, allocating 100000 bytes\r\n");
    for (void *p : hold) {
        gc_free(p);
    }
    // The blocks have just been freed, so the reserve can be refilled; both of its slots must be
    // held again.
    kt_exception_reserve_take();
    EXPECT_NE(KT_STATE_VM(kt_exception_reserve)[0], nullptr);
    EXPECT_NE(KT_STATE_VM(kt_exception_reserve)[1], nullptr);
}

// A message cut short for lack of memory ends on a character boundary.
TEST_F(Except, TruncatedMessagesNeverSplitACharacter) {
    KT_STATE_MEM(gc_auto_collect_enabled) = 0;
    std::string euros;
    for (int i = 0; i < 40; ++i) {
        euros += "\xe2\x82\xac"; // three bytes each
    }
    bool saw_cut = false;
    // The memory needed for a cut message is found by trial, from 1 to 20 free blocks of 16 bytes.
    // Stopping at the first cut matters: once the text after the euros fitted too, the length and
    // prefix checks below would no longer hold.
    for (size_t keep_free = 1; keep_free <= 20 && !saw_cut; ++keep_free) {
        std::vector<void *> hold;
        while (void *p = gc_alloc(16, 0)) {
            hold.push_back(p);
        }
        while (port_malloc(16, false) != nullptr) {
            // the heap cannot grow either (the next test rebuilds the port heap)
        }
        // Free room for the string record, a short text buffer and its growth step.
        for (size_t i = 0; i < keep_free && !hold.empty(); ++i) {
            gc_free(hold.back());
            hold.pop_back();
        }
        kt_obj_t e = kt_obj_new_exception_msg_varg(&kt_type_ValueError,
                                                   KT_ERROR_TEXT("%s (and some more text after it)"), euros.c_str());
        kt_obj_exception_t *native = kt_obj_exception_get_native(e);
        // With too little room even for a shortened text, the exception comes without arguments,
        // and the round proves nothing.
        if (native->args->len == 1) {
            size_t len;
            const char *data = kt_obj_str_get_data(native->args->items[0], &len);
            // The full run is 40 characters of three bytes, 120 in total. A cut at 16 bytes would
            // split the sixth character, so it has to fall back to 15.
            ASSERT_EQ(len % 3, 0u) << keep_free;
            ASSERT_EQ(std::string(data, len), euros.substr(0, len));
            saw_cut = saw_cut || (len > 0 && len < euros.size());
        }
        for (void *p : hold) {
            gc_free(p);
        }
    }
    // Without this check the test would also pass if no round had ever shortened a message.
    EXPECT_TRUE(saw_cut);
}

TEST_F(Except, StartUpResetsThePreallocatedExceptions) {
    kt_obj_t kbd = KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_kbd_exception));
    EXPECT_EQ(kt_obj_get_type(kbd), &kt_type_KeyboardInterrupt);
    EXPECT_EQ(text_of(kbd, PRINT_EXC), "KeyboardInterrupt: ");
    // Dirties the preallocated object with a frame and a context, since it outlives any single
    // raise and would otherwise carry them into the next interrupt.
    kt_obj_exception_add_traceback(kbd, KT_QSTR__lt_module_gt_, 1, 0);
    store_attr(kbd, KT_QSTR___context__, kt_obj_new_exception(&kt_type_KeyError));
    kt_exceptions_init();
    size_t n;
    size_t *values;
    kt_obj_exception_get_traceback(kbd, &n, &values);
    EXPECT_EQ(n, 0u);
    // A cleared context reads as None through the attribute handler, not as a missing attribute.
    EXPECT_EQ(attr(kbd, KT_QSTR___context__), kt_const_none);
    EXPECT_EQ(kt_obj_get_type(KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_reload_exception))), &kt_type_ReloadException);
}
