// Shared pieces of the container tests: a fixture with a fresh runtime, printing, calling
// methods by name, and a small callable and value types whose behaviour a test chooses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <initializer_list>
#include <vector>

#include "py/obj.h"
#include "py/objexcept.h"
#include "py/runtime.h"
#include "tests/support/ketch_test_vm.h"

class ContainersTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

std::string repr(kt_obj_t o);
// "ClassName" of the raised exception, or "" when fn raised nothing.
std::string raised(const std::function<void()> &fn);
// obj.name(*args), at most four arguments.
kt_obj_t call_method(kt_obj_t obj, const char *name, std::initializer_list<kt_obj_t> args = {});
kt_obj_t str(const char *text);
// o, kept alive by the globals: the collector does not scan C++ globals.
kt_obj_t rooted(kt_obj_t o);
kt_obj_t list_of(const std::vector<kt_int_t> &values);

// A callable that runs a C++ function; it binds like a Python function when found in a class.
kt_obj_t test_function(kt_obj_t (*fn)(size_t n_args, const kt_obj_t *args));

// Values whose comparisons run a test hook: LESS and EQUAL answer by the hook.
struct test_value_t {
    kt_obj_base_t base;
    kt_int_t n;
};
extern bool (*test_value_less)(kt_int_t a, kt_int_t b);
extern bool (*test_value_equal)(kt_int_t a, kt_int_t b);
kt_obj_t test_value(kt_int_t n);
