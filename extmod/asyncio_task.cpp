// Tasks: a coroutine with its outcome, the tasks waiting for it and its done callbacks.
// Awaiting a task yields its waiting queue to the scheduler until the task is done, then gives
// its result or raises its exception. cancel() throws CancelledError into the coroutine at its
// next step, moving the task to the front of the run queue when it was waiting; a task that
// waits for another task passes the cancellation on to that one, as CPython does (it then
// ends with whatever that task ends with).

#include "extmod/asyncio_task.h"

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objtype.h"
#include "py/runtime.h"

KT_DEFINE_CONST_OBJ_TYPE(asyncio_CancelledError_type, KT_QSTR_CancelledError, KT_TYPE_FLAG_NONE, make_new,
                         kt_obj_exception_make_new, print, kt_obj_exception_print, attr, kt_obj_exception_attr,
                         parent, &kt_type_BaseException);

KT_DEFINE_CONST_OBJ_TYPE(asyncio_InvalidStateError_type, KT_QSTR_InvalidStateError, KT_TYPE_FLAG_NONE, make_new,
                         kt_obj_exception_make_new, print, kt_obj_exception_print, attr, kt_obj_exception_attr,
                         parent, &kt_type_Exception);

namespace {

// __await__ of tasks and suspensions: the object is its own iterator.
KT_DEFINE_CONST_FUN_OBJ_1(asyncio_self_obj, kt_identity);

asyncio_task_t *task_self(kt_obj_t self) {
    return (asyncio_task_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &asyncio_task_type));
}

asyncio_queue_t *queue_arg(kt_obj_t o) {
    return (asyncio_queue_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(o, &asyncio_queue_type));
}

// Task(coro, run_queue): the scheduler pushes the new task itself.
kt_obj_t task_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(2, 2, false));
    asyncio_task_t *task = kt_obj_malloc(asyncio_task_t, &asyncio_task_type);
    task->coro = args[0];
    task->data = kt_const_none;
    task->result = kt_const_none;
    task->run_queue = queue_arg(args[1]);
    return KT_OBJ_FROM_PTR(task);
}

KT_NORETURN void raise_not_done() {
    kt_raise_msg(&asyncio_InvalidStateError_type, KT_ERROR_TEXT("Result is not set."));
}

// The finished task's outcome; an exception is raised (and counts as seen).
kt_obj_t outcome(asyncio_task_t *task) {
    if (task->state == TASK_DONE) {
        return task->result;
    }
    task->exception_retrieved = true;
    nlr_raise(task->result);
}

// Wakes the waiting tasks, then calls the done callbacks. True when anybody was told.
bool finish(asyncio_task_t *task, asyncio_task_state_t state, kt_obj_t result) {
    if (task->state != TASK_PENDING) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("task already finished"));
    }
    task->state = state;
    task->result = result;
    task->data = kt_const_none;
    bool told = false;
    if (task->waiting != nullptr) {
        uint32_t now = asyncio_ticks_now();
        asyncio_task_t *waiter;
        while ((waiter = asyncio_queue_pop(task->waiting)) != nullptr) {
            asyncio_queue_push(waiter->run_queue, waiter, now);
            told = true;
        }
    }
    if (task->callbacks != KT_OBJ_NULL) {
        kt_obj_t callbacks = task->callbacks;
        task->callbacks = KT_OBJ_NULL;
        size_t n;
        kt_obj_t *items;
        kt_obj_list_get(callbacks, &n, &items);
        for (size_t i = 0; i < n; i++) {
            kt_call_function_1(items[i], KT_OBJ_FROM_PTR(task));
        }
        told |= n != 0;
    }
    return told;
}

kt_obj_t task_finish(kt_obj_t self, kt_obj_t value) {
    finish(task_self(self), TASK_DONE, value);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(task_finish_obj, task_finish);

// _fail(exc) -> whether a waiter or callback will see the exception.
kt_obj_t task_fail(kt_obj_t self, kt_obj_t exc) {
    bool cancelled = kt_obj_is_exception_instance(exc) && kt_obj_exception_match(exc, &asyncio_CancelledError_type);
    return kt_obj_new_bool(finish(task_self(self), cancelled ? TASK_CANCELLED : TASK_FAILED, exc));
}
KT_DEFINE_CONST_FUN_OBJ_2(task_fail_obj, task_fail);

kt_obj_t task_done(kt_obj_t self) { return kt_obj_new_bool(task_self(self)->state != TASK_PENDING); }
KT_DEFINE_CONST_FUN_OBJ_1(task_done_obj, task_done);

kt_obj_t task_cancelled(kt_obj_t self) { return kt_obj_new_bool(task_self(self)->state == TASK_CANCELLED); }
KT_DEFINE_CONST_FUN_OBJ_1(task_cancelled_obj, task_cancelled);

kt_obj_t task_result(kt_obj_t self) {
    asyncio_task_t *task = task_self(self);
    if (task->state == TASK_PENDING) {
        raise_not_done();
    }
    return outcome(task);
}
KT_DEFINE_CONST_FUN_OBJ_1(task_result_obj, task_result);

kt_obj_t task_exception(kt_obj_t self) {
    asyncio_task_t *task = task_self(self);
    switch (task->state) {
        case TASK_PENDING:
            raise_not_done();
        case TASK_DONE:
            return kt_const_none;
        case TASK_CANCELLED:
            return outcome(task);
        default:
            task->exception_retrieved = true;
            return task->result;
    }
}
KT_DEFINE_CONST_FUN_OBJ_1(task_exception_obj, task_exception);

kt_obj_t task_cancel(size_t n_args, const kt_obj_t *args) {
    asyncio_task_t *task = task_self(args[0]);
    while (task->state == TASK_PENDING && task->queue != nullptr && task->queue->owner != nullptr &&
           task->queue->owner->state == TASK_PENDING) {
        task = task->queue->owner;
    }
    if (task->state != TASK_PENDING) {
        return kt_const_false;
    }
    kt_obj_t msg = n_args > 1 && args[1] != kt_const_none ? args[1] : KT_OBJ_NULL;
    task->data = msg == KT_OBJ_NULL ? kt_obj_new_exception(&asyncio_CancelledError_type)
                                    : kt_obj_new_exception_arg1(&asyncio_CancelledError_type, msg);
    // A waiting task runs at once to receive the error; a running one receives it when it next
    // suspends.
    if (task->queue != nullptr) {
        asyncio_queue_push(task->run_queue, task, asyncio_ticks_now());
    }
    return kt_const_true;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(task_cancel_obj, 1, 2, task_cancel);

kt_obj_t task_add_done_callback(kt_obj_t self, kt_obj_t fn) {
    asyncio_task_t *task = task_self(self);
    if (task->state != TASK_PENDING) {
        kt_call_function_1(fn, KT_OBJ_FROM_PTR(task));
        return kt_const_none;
    }
    if (task->callbacks == KT_OBJ_NULL) {
        task->callbacks = kt_obj_new_list(0, nullptr);
    }
    kt_obj_list_append(task->callbacks, fn);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(task_add_done_callback_obj, task_add_done_callback);

// Awaiting: done gives the outcome; pending yields the waiting queue, in which the scheduler
// parks the awaiting task until this one finishes.
kt_obj_t task_iternext(kt_obj_t self) {
    asyncio_task_t *task = task_self(self);
    if (task->state == TASK_PENDING) {
        if (task->waiting == nullptr) {
            task->waiting = asyncio_queue_new();
            task->waiting->owner = task;
        }
        return KT_OBJ_FROM_PTR(task->waiting);
    }
    KT_STATE_THREAD(stop_iteration_arg) = outcome(task);
    return KT_OBJ_NULL;
}

// coro, data (read and write) and ph_key (the wake-up time while queued).
void task_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    asyncio_task_t *task = (asyncio_task_t *)KT_OBJ_TO_PTR(self);
    if (dest[0] == KT_OBJ_NULL) {
        switch (attr) {
            case KT_QSTR_coro:
                dest[0] = task->coro;
                return;
            case KT_QSTR_data:
                dest[0] = task->data;
                return;
            case KT_QSTR_ph_key:
                dest[0] = kt_obj_new_small_int((kt_int_t)task->key);
                return;
            default:
                dest[1] = KT_OBJ_SENTINEL;
                return;
        }
    }
    if (dest[0] == KT_OBJ_SENTINEL && attr == KT_QSTR_data && dest[1] != KT_OBJ_NULL) {
        task->data = dest[1];
        dest[0] = KT_OBJ_NULL;
    }
}

KT_CONSTINIT const kt_rom_map_elem_t task_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_done), KT_ROM_PTR(&task_done_obj)},
    {KT_ROM_QSTR(KT_QSTR_cancelled), KT_ROM_PTR(&task_cancelled_obj)},
    {KT_ROM_QSTR(KT_QSTR_result), KT_ROM_PTR(&task_result_obj)},
    {KT_ROM_QSTR(KT_QSTR_exception), KT_ROM_PTR(&task_exception_obj)},
    {KT_ROM_QSTR(KT_QSTR_cancel), KT_ROM_PTR(&task_cancel_obj)},
    {KT_ROM_QSTR(KT_QSTR_add_done_callback), KT_ROM_PTR(&task_add_done_callback_obj)},
    {KT_ROM_QSTR(KT_QSTR__finish), KT_ROM_PTR(&task_finish_obj)},
    {KT_ROM_QSTR(KT_QSTR__fail), KT_ROM_PTR(&task_fail_obj)},
    {KT_ROM_QSTR(KT_QSTR___await__), KT_ROM_PTR(&asyncio_self_obj)},
};
KT_DEFINE_CONST_DICT(task_locals_dict, task_locals_table);

// ---- The one-shot suspension ----

struct suspend_t {
    kt_obj_base_t base;
    kt_obj_t request; // KT_OBJ_NULL once yielded
};

kt_obj_t suspend_iternext(kt_obj_t self) {
    suspend_t *s = (suspend_t *)KT_OBJ_TO_PTR(self);
    kt_obj_t request = s->request;
    s->request = KT_OBJ_NULL;
    return request;
}

KT_CONSTINIT const kt_rom_map_elem_t suspend_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___await__), KT_ROM_PTR(&asyncio_self_obj)},
};
KT_DEFINE_CONST_DICT(suspend_locals_dict, suspend_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(asyncio_task_type, KT_QSTR_Task, KT_TYPE_FLAG_ITER_NEXT, make_new, task_make_new, iternext,
                         task_iternext, attr,
                         task_attr, locals_dict, &task_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(asyncio_suspend_type, KT_QSTR_suspend, KT_TYPE_FLAG_ITER_NEXT, iternext, suspend_iternext,
                         locals_dict, &suspend_locals_dict);

kt_obj_t asyncio_suspend_new(kt_obj_t request) {
    suspend_t *s = kt_obj_malloc(suspend_t, &asyncio_suspend_type);
    s->request = request;
    return KT_OBJ_FROM_PTR(s);
}
