// Shared pieces of the interpreter tests: a fixture with a fresh runtime, printing helpers and
// the observable background-callback queue of vm_test_stubs.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "py/obj.h"
#include "py/objexcept.h"
#include "py/print.h"
#include "py/runtime.h"
#include "tests/support/ketch_test_vm.h"

class VmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kt_test_vm_config_t config;
        config.heap_bytes = 256 * 1024;
        config.pystack_bytes = 16 * 1024;
        kt_test_vm_init(config);
        kt_init();
    }
    void TearDown() override {
        kt_deinit();
        kt_test_vm_deinit();
    }
};

std::string test_repr(kt_obj_t o, kt_print_kind_t kind = PRINT_REPR);
// The class name and message of an exception ("TypeError: ..."), or "" for null.
std::string test_exc_text(kt_obj_t exc);

// Background callbacks: how many times run_all ran, and a hook it calls each time.
extern int test_background_runs;
extern void (*test_background_hook)();
