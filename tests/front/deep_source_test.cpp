// Sources nested deeper than the machine stack allows: the parser and the compiler raise a
// Python exception (SyntaxError, RuntimeError for the recursion guard, MemoryError) instead of
// overrunning the stack. Each source is compiled on a thread with a small stack, as the board
// has, so a recursion that skips the guard crashes the test.
#include <pthread.h>

#include <string>

#include "py/ktconfig.h"
#include "py/stackctrl.h"
#include "tests/front/front_support.h"

namespace {

// Heap enough for the parser's rule stack, so the sources reach the compiler.
class DeepSource : public testing::Test {
  protected:
    void SetUp() override {
        kt_test_vm_config_t config;
        config.heap_bytes = 32 * 1024 * 1024;
        config.port_fallback = true;
        kt_test_vm_init(config);
    }
    void TearDown() override { kt_test_vm_deinit(); }
};

constexpr size_t THREAD_STACK_BYTES = 512 * 1024;
// What the guard leaves for the code between two checks and for raising the exception.
constexpr size_t GUARD_RESERVE_BYTES = 96 * 1024;

struct job_t {
    const std::string *src;
    std::string outcome;
};

void *compile_on_this_thread(void *arg) {
    job_t *job = (job_t *)arg;
    kt_stack_set_top(kt_test_thread_stack_top());
    kt_stack_set_limit(kt_test_thread_stack_size() - GUARD_RESERVE_BYTES);
    job->outcome = compile_error(*job->src);
    return nullptr;
}

// compile_error's text for src, compiled on a thread with a small stack.
std::string compile_on_small_stack(const std::string &src) {
    job_t job = {&src, ""};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, THREAD_STACK_BYTES);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attr, compile_on_this_thread, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    kt_stack_set_top(kt_test_thread_stack_top()); // back to this thread's stack for the collector
    kt_stack_set_limit(kt_test_thread_stack_size() - 64 * 1024);
    return job.outcome;
}

std::string repeat(const std::string &s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// Statements nested by indentation: head at each level, then body.
std::string indented(const std::string &head, const std::string &body, size_t depth) {
    std::string out;
    for (size_t i = 0; i < depth; ++i) {
        out += std::string(i, ' ') + head + "\n";
    }
    return out + std::string(depth, ' ') + body + "\n";
}

TEST_F(DeepSource, RaisesInsteadOfOverrunningTheStack) {
    if (KETCH_GC_STRESS) {
        GTEST_SKIP() << "a collection before each of these allocations takes an hour";
    }
    const size_t n = 20000;
    struct Case {
        const char *what;
        std::string src;
    } cases[] = {
        {"lists", "x = " + repeat("[", n) + repeat("]", n) + "\n"},
        {"dicts", "x = " + repeat("{1: ", n) + "1" + repeat("}", n) + "\n"},
        {"sets", "x = " + repeat("{", n) + "1" + repeat("}", n) + "\n"},
        {"tuples", "x = " + repeat("(1, ", n) + "1" + repeat(")", n) + "\n"},
        {"calls", "x = " + repeat("f(", n) + repeat(")", n) + "\n"},
        {"keyword arguments", "x = " + repeat("f(a=", n) + "1" + repeat(")", n) + "\n"},
        {"subscripts", "x = " + repeat("y[", n) + "0" + repeat("]", n) + "\n"},
        {"operators", "x = " + repeat("(y + ", n) + "1" + repeat(")", n) + "\n"},
        {"unary operators", "x = " + repeat("-", n) + "y\n"},
        {"not", "x = " + repeat("not ", n) + "y\n"},
        {"and", "x = " + repeat("(y and ", n) + "y" + repeat(")", n) + "\n"},
        {"conditional expressions", "x = " + repeat("(y if y else ", n) + "y" + repeat(")", n) + "\n"},
        {"conditions", "if " + repeat("(y and ", n) + "y" + repeat(")", n) + ":\n    pass\n"},
        {"lambdas", "x = " + repeat("lambda: ", n) + "y\n"},
        {"comprehensions", "x = " + repeat("[y for y in ", n) + "z" + repeat("]", n) + "\n"},
        {"walrus", "x = " + repeat("(y := ", n) + "1" + repeat(")", n) + "\n"},
        {"yield", "def f():\n    x = " + repeat("(yield ", n) + "1" + repeat(")", n) + "\n"},
        {"tuple targets", repeat("(", n) + "a," + repeat("),", n) + " = z\n"},
        {"list targets", repeat("[", n) + "a" + repeat("]", n) + " = z\n"},
        {"starred targets", repeat("[*", n) + "a" + repeat("]", n) + " = z\n"},
        {"deletions", "del " + repeat("[", n) + "a" + repeat("]", n) + "\n"},
        {"with items", "with " + repeat("a, ", n) + "a:\n    pass\n"},
        {"f-strings", "x = " + repeat("f'{", 40) + "1" + repeat("}'", 40) + "\n"},
        {"ifs", indented("if x:", "pass", 1500)},
        {"defs", indented("def f():", "pass", 1500)},
        {"classes", indented("class C:", "pass", 1500)},
        {"fors", indented("for i in x:", "break", 1500)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string outcome = compile_on_small_stack(c.src);
        // Compiling is fine too; a crash is not.
        if (!outcome.empty()) {
            EXPECT_TRUE(outcome.rfind("SyntaxError", 0) == 0 || outcome.rfind("RuntimeError", 0) == 0 ||
                        outcome.rfind("RecursionError", 0) == 0 || outcome.rfind("MemoryError", 0) == 0)
                << outcome;
        }
    }
}

} // namespace
