// The _asyncio accelerator's objects: tasks, the task queue (a pairing heap ordered by wake-up
// time, ties in push order) and the one-shot suspension that a coroutine awaits to hand a
// request to the scheduler (a delay in milliseconds, a queue to wait in, or None to yield).
#pragma once

#include "py/obj.h"

struct asyncio_task_t;

struct asyncio_queue_t {
    kt_obj_base_t base;
    asyncio_task_t *heap;  // root of the pairing heap, or null
    asyncio_task_t *owner; // for the waiting queue of a task: that task
    uint32_t next_sequence;
    size_t count;
};

enum asyncio_task_state_t : uint8_t {
    TASK_PENDING = 0,
    TASK_DONE = 1,      // result holds the return value
    TASK_FAILED = 2,    // result holds the exception
    TASK_CANCELLED = 3, // result holds the CancelledError
};

struct asyncio_task_t {
    kt_obj_base_t base;
    // Pairing-heap links: the first child, the next sibling, and the previous sibling (or the
    // parent, for a first child).
    asyncio_task_t *child;
    asyncio_task_t *sibling;
    asyncio_task_t *prev;
    asyncio_queue_t *queue; // the queue holding the task, or null while it runs
    uint32_t key;           // wake-up time in ticks
    uint32_t sequence;      // push order, for ties
    kt_obj_t coro;
    kt_obj_t data;                // thrown into the coroutine at its next step; None sends None
    kt_obj_t result;              // see state
    kt_obj_t callbacks;           // list of done callbacks, or KT_OBJ_NULL
    asyncio_queue_t *waiting;     // tasks awaiting this one, made on first await
    asyncio_queue_t *run_queue;   // where woken and cancelled tasks go
    asyncio_task_state_t state;
    bool exception_retrieved;
};

extern const kt_obj_type_t asyncio_task_type;
extern const kt_obj_type_t asyncio_queue_type;
extern const kt_obj_type_t asyncio_suspend_type;
extern const kt_obj_type_t asyncio_CancelledError_type;
extern const kt_obj_type_t asyncio_InvalidStateError_type;

// Ticks: milliseconds modulo 2^29, so they stay small ints.
#define ASYNCIO_TICKS_PERIOD (1u << 29)
uint32_t asyncio_ticks_now(void);
// a - b on the circle of ticks, in [-2^28, 2^28).
int32_t asyncio_ticks_diff(uint32_t a, uint32_t b);

asyncio_queue_t *asyncio_queue_new(void);
void asyncio_queue_push(asyncio_queue_t *q, asyncio_task_t *task, uint32_t key);
asyncio_task_t *asyncio_queue_pop(asyncio_queue_t *q); // null when empty
void asyncio_queue_remove(asyncio_queue_t *q, asyncio_task_t *task);

// An awaitable that yields request once.
kt_obj_t asyncio_suspend_new(kt_obj_t request);
