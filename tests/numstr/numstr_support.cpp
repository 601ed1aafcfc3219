// The fixture, value builders and oracles of the number and string tests.

#include "tests/numstr/numstr_support.h"

#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "py/nlr.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/parsenum.h"
#include "py/print.h"
#include "py/state.h"

// Each test starts from an empty runtime. The VM has to be configured before kt_init() brings the
// interpreter up inside it, and TearDown() undoes the two steps in the reverse order.
void NumStr::SetUp() {
    kt_test_vm_config_t config;
    // The comparisons with the oracles keep thousands of cases alive at once.
    config.heap_bytes = 4 * 1024 * 1024;
    config.port_fallback = true;
    config.pystack_bytes = 16 * 1024;
    kt_test_vm_init(config);
    kt_init();
}

void NumStr::TearDown() {
    kt_deinit();
    kt_test_vm_deinit();
}

// Returns its argument, so it can wrap an expression where the value is created. Nothing here
// takes entries off the list again, so a kept object lives as long as the list does.
kt_obj_t keep(kt_obj_t o) {
    // sys.argv is a list in the interpreter state, which the collector always reaches.
    kt_obj_list_append(KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_sys_argv_obj)), o);
    return o;
}

// Roots every value first and only then copies the handles into the vector, whose storage the
// collector does not search.
std::vector<kt_obj_t> kept(std::initializer_list<kt_obj_t> values) {
    for (kt_obj_t v : values) {
        keep(v);
    }
    return std::vector<kt_obj_t>(values);
}

kt_obj_t S(const std::string &text) { return kt_obj_new_str(text.data(), text.size()); }
kt_obj_t B(const std::string &bytes) { return kt_obj_new_bytes((const uint8_t *)bytes.data(), bytes.size()); }
kt_obj_t I(long long v) { return kt_obj_new_int_from_ll(v); }
kt_obj_t F(float f) { return kt_obj_new_float(f); }
// Base 0 leaves the choice of base to the prefix in the text, which is how one builder takes both
// decimal and hex.
kt_obj_t big(const std::string &text) { return kt_parse_num_integer(text.data(), text.size(), 0, nullptr); }
kt_obj_t tuple(std::initializer_list<kt_obj_t> items) { return kt_obj_new_tuple(items.size(), items.begin()); }

namespace {

// Hands an exception to the caller's out parameter; without one it goes on to an enclosing catch
// point (a test's outcome() or raised()), and only with none left is it a failure.
void report(kt_obj_t raised, kt_obj_t *exc, const char *what) {
    // The out parameter is written on success too, with null, so a caller may test it without
    // setting it beforehand.
    if (exc != nullptr) {
        *exc = raised;
    } else if (raised != KT_OBJ_NULL) {
        if (KT_STATE_THREAD(nlr_top) != nullptr) {
            nlr_raise(raised);
        }
        ADD_FAILURE() << what << " raised " << kt_obj_get_type_str(raised);
    }
}

} // namespace

// The frame holds what kt_load_method() stores in slots 0 and 1, then the positional arguments,
// then name and value pairs. Two arguments and one keyword fill slots 2 and 3, then 4 with the
// name and 5 with the value.
kt_obj_t call_kw(kt_obj_t self, const char *method, std::initializer_list<kt_obj_t> args,
                 std::initializer_list<kw_arg> kwargs, kt_obj_t *exc) {
    // A raise jumps over this frame: nothing in it may need a destructor.
    kt_obj_t frame[2 + 16];
    // A keyword takes two slots, so ten positional arguments and three keywords just fit: 10 + 2 *
    // 3 = 16.
    assert(args.size() + 2 * kwargs.size() <= 16);
    kt_obj_t result = KT_OBJ_NULL;
    kt_obj_t raised = kt_test_catch([&] {
        // The lookup is inside the catch as well, so a method that does not exist is reported like
        // an exception from the call itself.
        kt_load_method(self, qstr_from_str(method), frame);
        size_t n = 2;
        for (kt_obj_t a : args) {
            frame[n++] = a;
        }
        for (const kw_arg &kw : kwargs) {
            frame[n++] = kt_obj_new_qstr(qstr_from_str(kw.name));
            frame[n++] = kw.value;
        }
        result = kt_call_method_n_kw(args.size(), kwargs.size(), frame);
    });
    // This has to come after kt_test_catch() has returned: by then its catch point is gone, and a
    // raise from report() reaches the enclosing one.
    report(raised, exc, method);
    return result;
}

kt_obj_t call(kt_obj_t self, const char *method, std::initializer_list<kt_obj_t> args, kt_obj_t *exc) {
    return call_kw(self, method, args, {}, exc);
}

kt_obj_t call_type(const kt_obj_type_t *type, std::initializer_list<kt_obj_t> args, kt_obj_t *exc) {
    kt_obj_t result = KT_OBJ_NULL;
    kt_obj_t raised = kt_test_catch(
        [&] { result = kt_call_function_n_kw(KT_OBJ_FROM_PTR(type), args.size(), 0, args.begin()); });
    report(raised, exc, qstr_str(type->name));
    return result;
}

std::string repr(kt_obj_t o) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, PRINT_REPR);
    return out.text;
}

std::string str(kt_obj_t o) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, PRINT_STR);
    return out.text;
}

// The loop ends at the null that kt_iternext() gives when nothing is left. The buffer may hold the
// iterator itself, so it has to stay in scope for the whole loop.
kt_obj_t list_of(kt_obj_t iterable) {
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    kt_obj_iter_buf_t buf;
    kt_obj_t it = kt_getiter(iterable, &buf), item;
    while ((item = kt_iternext(it)) != KT_OBJ_NULL) {
        kt_obj_list_append(list, item);
    }
    return list;
}

void expect_outcomes(std::initializer_list<outcome_case> cases) {
    for (const outcome_case &c : cases) {
        EXPECT_EQ(outcome(c.compute), c.want);
    }
}

// All expressions go to CPython in one batch, so a single process serves thousands of cases.
// Answers are matched to cases by position only.
void expect_same_as_python(const std::vector<python_case> &cases) {
    std::vector<std::string> lines;
    for (const python_case &c : cases) {
        lines.push_back(c.expr);
    }
    std::vector<std::string> want = ask_python(lines);
    int failures = 0;
    // Stops after ten differences, since one fault in a method tends to fail a great many random
    // cases.
    for (size_t i = 0; i < cases.size() && failures < 10; ++i) {
        std::string got = outcome(cases[i].compute);
        if (got != want[i]) {
            ADD_FAILURE() << cases[i].expr << "\n  ketch:   " << got << "\n  CPython: " << want[i];
            ++failures;
        }
    }
}

namespace {

// Writes the lines to a file, runs the command over it and reads one answer per line.
std::vector<std::string> ask(const std::string &command, const std::vector<std::string> &lines) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // requests and answers.
    std::string base = testing::TempDir() + "numstr_" + std::to_string(getpid());
    {
        // The inner block closes the stream, which flushes it, before the command opens the file.
        std::ofstream in(base + ".in");
        for (const std::string &line : lines) {
            in << line << '\n';
        }
    }
    std::string cmd = command + " < '" + base + ".in' > '" + base + ".out'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> answers;
    std::ifstream out(base + ".out");
    for (std::string line; std::getline(out, line);) {
        answers.push_back(line);
    }
    std::remove((base + ".in").c_str());
    std::remove((base + ".out").c_str());
    EXPECT_EQ(answers.size(), lines.size());
    // Callers index the answers by request, so a short reply is padded with empty strings after
    // the mismatch has been recorded.
    answers.resize(lines.size());
    return answers;
}

} // namespace

bool gmp_available() {
#ifdef NUMSTR_GMP_ORACLE
    return true;
#else
    return false;
#endif
}

// Without the GMP program the result is empty whatever the requests, so gmp_available() has to be
// asked before indexing it.
std::vector<std::string> ask_gmp(const std::vector<std::string> &requests) {
#ifdef NUMSTR_GMP_ORACLE
    return ask(std::string("'") + NUMSTR_GMP_ORACLE + "'", requests);
#else
    (void)requests;
    return {};
#endif
}

std::vector<std::string> ask_python(const std::vector<std::string> &lines) {
    // The answers have the same form as outcome() gives, so the two can be compared as strings.
    // repr() escapes line breaks, which keeps each answer to text and bytes cases on one line.
    static const char program[] =
        "import sys\n"
        "for line in sys.stdin:\n"
        "    try:\n"
        "        print(repr(eval(line)))\n"
        "    except Exception as e:\n"
        "        print('!' + type(e).__name__)\n";
    std::string script = testing::TempDir() + "numstr_oracle.py";
    {
        std::ofstream out(script);
        out << program;
    }
    // Expressions and answers carry raw UTF-8, so the encoding of the pipes is fixed here and not
    // left to the locale.
    return ask(std::string("PYTHONIOENCODING=utf-8 '") + NUMSTR_PYTHON + "' '" + script + "'", lines);
}
