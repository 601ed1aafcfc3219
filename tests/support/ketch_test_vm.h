// Test fixture support for the Ketch core: a fresh interpreter instance (port heap, heap,
// frame stack, stack guard, interned strings, state record) set up and torn down per test.
#pragma once

#include <string>
#include <type_traits>

#include "py/obj.h"
#include "py/print.h"

struct kt_test_vm_config_t {
    size_t heap_bytes = 64 * 1024;
    size_t pystack_bytes = 4 * 1024;
    // Port heap regions; 0 leaves a region out. The fallback to the host's allocator is off by
    // default so that exhaustion is observable.
    size_t port_region0_bytes = 320 * 1024;
    size_t port_region1_bytes = 96 * 1024;
    bool port_fallback = false;
};

void kt_test_vm_init(const kt_test_vm_config_t &config = kt_test_vm_config_t());
void kt_test_vm_deinit();

// The highest address of the calling thread's stack, from the thread's attributes.
void *kt_test_thread_stack_top();
size_t kt_test_thread_stack_size();

// A print sink that collects bytes.
struct kt_test_capture_t {
    std::string text;
    kt_print_t print;
    kt_test_capture_t();
};

// Set by programs that start thousands of instances (fuzz targets): the port layer's
// diagnostics (one line per heap region and start) are dropped instead of printed.
extern bool kt_test_printk_quiet;

// Everything the console wrote since the last call (tests read the console through this).
std::string kt_test_take_console_output();

// Runs fn inside a catch point; returns the raised object, or KT_OBJ_NULL when nothing raised.
kt_obj_t kt_test_catch(void (*fn)(void *), void *arg);
template <typename F>
kt_obj_t kt_test_catch(F &&f) {
    using fn_t = std::remove_reference_t<F>;
    return kt_test_catch([](void *p) { (*static_cast<fn_t *>(p))(); }, (void *)&f);
}

// The exit code a reset into safe mode takes in tests: 100 + the reason.
#define KT_TEST_RESET_EXIT_BASE (100)
