// Background callbacks: work that any context (interrupts, other threads, the supervisor)
// hands to the main thread, run at the interpreter's check points and while waiting.
#pragma once

typedef void (*background_callback_fun)(void *data);

typedef struct background_callback {
    background_callback_fun fun;
    void *data;
    struct background_callback *next;
    struct background_callback *prev;
} background_callback_t;

// Set fun and data, then queue the record (once; a queued record runs with its newest values).
void background_callback_add(background_callback_t *cb, background_callback_fun fun, void *data);
// Queue the record with its current fun and data.
void background_callback_add_core(background_callback_t *cb);
// Run everything queued; returns at once when the queue is empty. Callbacks must not raise.
void background_callback_run_all(void);
// Something is queued.
bool background_callback_pending(void);
// Nestable suspension of run_all.
void background_callback_prevent(void);
void background_callback_allow(void);
// Drop queued records that belong to the interpreter heap (interpreter teardown).
void background_callback_reset(void);
// Mark the data of queued records as roots.
void background_callback_gc_collect(void);
