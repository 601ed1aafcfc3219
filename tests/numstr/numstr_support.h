// Shared pieces of the number and string tests: a fixture with a fresh runtime, builders for
// values, method calls, reprs, exception names, and the outside oracles (GMP and CPython).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "py/obj.h"
#include "py/runtime.h"
#include "tests/support/ketch_test_vm.h"

class NumStr : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Values kept in host containers (vectors, lambdas) must be kept alive with keep(): the
// collector does not see those containers.
kt_obj_t keep(kt_obj_t o);
std::vector<kt_obj_t> kept(std::initializer_list<kt_obj_t> values);
// Values.
kt_obj_t S(const std::string &text);   // str (UnicodeError when not UTF-8)
kt_obj_t B(const std::string &bytes);  // bytes
kt_obj_t I(long long v);               // int
kt_obj_t F(float f);                   // float
kt_obj_t big(const std::string &text); // int from decimal or hex ("-0x...") text
kt_obj_t tuple(std::initializer_list<kt_obj_t> items);

// o.method(*args). An exception goes to *exc when given (the result is then null), else on to
// the enclosing catch point, else it fails the test.
kt_obj_t call(kt_obj_t self, const char *method, std::initializer_list<kt_obj_t> args, kt_obj_t *exc = nullptr);
// The same with keyword arguments.
struct kw_arg {
    const char *name;
    kt_obj_t value;
};
kt_obj_t call_kw(kt_obj_t self, const char *method, std::initializer_list<kt_obj_t> args,
                 std::initializer_list<kw_arg> kwargs, kt_obj_t *exc = nullptr);
kt_obj_t call_type(const kt_obj_type_t *type, std::initializer_list<kt_obj_t> args, kt_obj_t *exc = nullptr);

std::string repr(kt_obj_t o);
std::string str(kt_obj_t o);
// The class name of what f raised, or "" when nothing was raised.
template <typename F>
std::string raised(F &&f) {
    kt_obj_t exc = kt_test_catch(f);
    return exc == KT_OBJ_NULL ? std::string() : std::string(kt_obj_get_type_str(exc));
}
// The result's repr, or "!" and the class name of the exception raised while computing it.
template <typename F>
std::string outcome(F &&f) {
    kt_obj_t result = KT_OBJ_NULL;
    kt_obj_t exc = kt_test_catch([&] { result = f(); });
    return exc == KT_OBJ_NULL ? repr(result) : "!" + std::string(kt_obj_get_type_str(exc));
}

// The items an iteration yields, as a list.
kt_obj_t list_of(kt_obj_t iterable);

// Cases whose outcome (see above) a reader can check by eye.
struct outcome_case {
    std::function<kt_obj_t()> compute;
    const char *want;
};
void expect_outcomes(std::initializer_list<outcome_case> cases);

// A case for CPython: the expression it evaluates, and the value Ketch computes for it (whose
// objects must be kept alive).
struct python_case {
    std::string expr;
    std::function<kt_obj_t()> compute;
};
// Compares every case's outcome with CPython's; reports the first few differences.
void expect_same_as_python(const std::vector<python_case> &cases);

// The GMP program's answers, one per request line (see tests/leaf/gmp_oracle.cpp).
bool gmp_available();
std::vector<std::string> ask_gmp(const std::vector<std::string> &requests);
// CPython's answers: each line of lines is evaluated with eval() and answered by the repr of
// the value, or "!" and the exception's class name.
std::vector<std::string> ask_python(const std::vector<std::string> &lines);
