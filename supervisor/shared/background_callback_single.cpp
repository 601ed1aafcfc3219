// The background-work queue of a program with one thread and nothing that queues work from an
// interrupt (the host runner, the bare-metal runner): a plain list run on the interpreter thread.

#include "supervisor/shared/background_callback.h"

namespace {
background_callback_t *queue_head = nullptr;
} // namespace

void background_callback_add_core(background_callback_t *cb) {
    for (background_callback_t *c = queue_head; c != nullptr; c = c->next) {
        if (c == cb) {
            return;
        }
    }
    cb->next = queue_head;
    queue_head = cb;
}

void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data) {
    cb->fun = fun;
    cb->data = data;
    background_callback_add_core(cb);
}

void background_callback_run_all(void) {
    if (queue_head == nullptr) {
        return;
    }
    background_callback_t *cb = queue_head;
    queue_head = nullptr;
    while (cb != nullptr) {
        background_callback_t *next = cb->next;
        cb->next = nullptr;
        cb->fun(cb->data);
        cb = next;
    }
}

void background_callback_prevent(void) {}
void background_callback_allow(void) {}
void background_callback_reset(void) { queue_head = nullptr; }
void background_callback_gc_collect(void) {}
