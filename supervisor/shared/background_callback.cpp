// The background-callback queue: any context appends records, the main thread runs them.
// Links and the prevention count change only with interrupts masked; the head is also read
// unmasked on the fast path, so on the host it is an atomic word.

#include "supervisor/shared/background_callback.h"

#include <atomic>

#include "py/gc.h"
#include "supervisor/port.h"

namespace {

std::atomic<background_callback_t *> callback_head{nullptr};
background_callback_t *callback_tail = nullptr;
int background_prevention_count = 0;

bool is_queued(const background_callback_t *cb) {
    return cb->prev != nullptr || callback_head.load(std::memory_order_relaxed) == cb;
}

void append(background_callback_t *cb) {
    cb->next = nullptr;
    cb->prev = callback_tail;
    if (callback_tail != nullptr) {
        callback_tail->next = cb;
    } else {
        callback_head.store(cb, std::memory_order_relaxed);
    }
    callback_tail = cb;
}

} // namespace

void background_callback_add_core(background_callback_t *cb) {
    common_hal_mcu_disable_interrupts();
    if (is_queued(cb)) {
        common_hal_mcu_enable_interrupts();
        return;
    }
    append(cb);
    common_hal_mcu_enable_interrupts();
    port_wake_main_task();
}

void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data) {
    // Under the mask, so that the main thread never reads a half-updated record.
    common_hal_mcu_disable_interrupts();
    cb->fun = fun;
    cb->data = data;
    background_callback_add_core(cb);
    common_hal_mcu_enable_interrupts();
}

bool background_callback_pending(void) { return callback_head.load(std::memory_order_relaxed) != nullptr; }

void background_callback_run_all(void) {
    port_background_task();
    if (callback_head.load(std::memory_order_relaxed) == nullptr) {
        return;
    }
    common_hal_mcu_disable_interrupts();
    if (background_prevention_count != 0) {
        common_hal_mcu_enable_interrupts();
        return;
    }
    background_prevention_count = 1;
    // Take the whole queue: records queued from now on, also by the callbacks, run next time.
    background_callback_t *cb = callback_head.load(std::memory_order_relaxed);
    callback_head.store(nullptr, std::memory_order_relaxed);
    callback_tail = nullptr;
    while (cb != nullptr) {
        background_callback_t *next = cb->next;
        cb->next = cb->prev = nullptr;
        background_callback_fun fun = cb->fun;
        void *data = cb->data;
        common_hal_mcu_enable_interrupts();
        if (fun != nullptr) {
            fun(data);
        }
        common_hal_mcu_disable_interrupts();
        cb = next;
    }
    background_prevention_count--;
    common_hal_mcu_enable_interrupts();
}

void background_callback_prevent(void) {
    common_hal_mcu_disable_interrupts();
    background_prevention_count++;
    common_hal_mcu_enable_interrupts();
}

void background_callback_allow(void) {
    common_hal_mcu_disable_interrupts();
    background_prevention_count--;
    common_hal_mcu_enable_interrupts();
}

void background_callback_reset(void) {
    common_hal_mcu_disable_interrupts();
    background_callback_t *cb = callback_head.load(std::memory_order_relaxed);
    callback_head.store(nullptr, std::memory_order_relaxed);
    callback_tail = nullptr;
    while (cb != nullptr) {
        background_callback_t *next = cb->next;
        if (gc_ptr_on_heap(cb) || gc_ptr_on_heap(cb->data)) {
            // Owned by the dying heap.
            cb->next = cb->prev = nullptr;
        } else {
            append(cb);
        }
        cb = next;
    }
    background_prevention_count = 0;
    common_hal_mcu_enable_interrupts();
}

void background_callback_gc_collect(void) {
    common_hal_mcu_disable_interrupts();
    for (background_callback_t *cb = callback_head.load(std::memory_order_relaxed); cb != nullptr; cb = cb->next) {
        gc_collect_ptr(cb->data);
    }
    common_hal_mcu_enable_interrupts();
}
