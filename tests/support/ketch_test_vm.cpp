// Setting up and tearing down an interpreter instance for tests.

#include "tests/support/ketch_test_vm.h"

#include <pthread.h>

#include <cstring>

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/gc.h"
#include "py/nlr.h"
#include "py/pystack.h"
#include "py/qstr.h"
#include "py/stackctrl.h"
#include "py/state.h"

namespace {

// Builds and dismantles one interpreter for a test, and runs test code at a catch point. The two
// blocks belong to this unit from kt_test_vm_init to kt_test_vm_deinit; a second init without a
// deinit would lose the pointers to the first pair.
void *heap_block = nullptr;
void *pystack_block = nullptr;

void capture_strn(void *data, const char *str, size_t len) {
    static_cast<kt_test_capture_t *>(data)->text.append(str, len);
}

void stack_bounds(void **low, size_t *size) {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    // low receives the lowest address of the stack, so the top is low plus size.
    pthread_attr_getstack(&attr, low, size);
    pthread_attr_destroy(&attr);
}

} // namespace

void *kt_test_thread_stack_top() {
    void *low;
    size_t size;
    stack_bounds(&low, &size);
    return (char *)low + size;
}

size_t kt_test_thread_stack_size() {
    void *low;
    size_t size;
    stack_bounds(&low, &size);
    return size;
}

kt_test_capture_t::kt_test_capture_t() : print{this, capture_strn} {}

void kt_test_vm_init(const kt_test_vm_config_t &config) {
    // Cleared first, since clearing it later would wipe whatever the calls below have put there.
    std::memset(&kt_state_ctx, 0, sizeof(kt_state_ctx));
    port_heap_init_sized(config.port_region0_bytes, config.port_region1_bytes, config.port_fallback);
    heap_block = port_malloc(config.heap_bytes, false);
    pystack_block = port_malloc(config.pystack_bytes, false);
    gc_init(heap_block, (char *)heap_block + config.heap_bytes);
    kt_pystack_init(pystack_block, (char *)pystack_block + config.pystack_bytes);
    // The real top of the thread's stack, so a root anywhere in the caller's frames is seen.
    kt_stack_set_top(kt_test_thread_stack_top());
    // Keeps 64 KiB back from the limit: an 8 MiB stack gets 8323072 bytes.
    kt_stack_set_limit(kt_test_thread_stack_size() - 64 * 1024);
    qstr_init();
    kt_exceptions_init();
    kt_test_take_console_output();
}

void kt_test_vm_deinit() {
    // The interned strings and the collector are shut down while their memory still exists; only
    // then are the blocks freed.
    qstr_reset();
    gc_deinit();
    port_free(pystack_block);
    port_free(heap_block);
    heap_block = pystack_block = nullptr;
}

kt_obj_t kt_test_catch(void (*fn)(void *), void *arg) {
    nlr_buf_t nlr;
    // A raise inside fn returns here a second time with a nonzero result, so nlr_pop belongs to
    // the normal path only.
    if (nlr_push(&nlr) == 0) {
        fn(arg);
        nlr_pop();
        return KT_OBJ_NULL;
    }
    return KT_OBJ_FROM_PTR(nlr.ret_val);
}
