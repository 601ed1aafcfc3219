// The task queue: a pairing heap of tasks keyed by wake-up time. Push and meld are O(1), pop
// and remove O(log n) amortised, and the links live in the tasks, so queueing allocates nothing.

#include "extmod/asyncio_task.h"

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtype.h"
#include "py/runtime.h"

namespace {

// Keys are compared on the circle of ticks, so the order survives wrap-around: key 2^29 - 1
// against key 0 gives -1, and the first runs first. This holds while the keys in a queue lie less
// than half a period apart. Equal keys fall back to push order; the signed difference also
// survives a wrap of the counter.
bool runs_before(const asyncio_task_t *a, const asyncio_task_t *b) {
    int32_t d = asyncio_ticks_diff(a->key, b->key);
    return d < 0 || (d == 0 && (int32_t)(a->sequence - b->sequence) < 0);
}

// Both are roots (no sibling, no prev); the later one becomes the first child of the other.
asyncio_task_t *meld(asyncio_task_t *a, asyncio_task_t *b) {
    if (a == nullptr) {
        return b;
    }
    if (b == nullptr) {
        return a;
    }
    // Only a strictly earlier b takes over as root, so the heap rule that no child runs before its
    // parent holds after the link below.
    if (runs_before(b, a)) {
        asyncio_task_t *t = a;
        a = b;
        b = t;
    }
    // The old first child becomes b's sibling, and its prev changes from the parent to b. Only a
    // first child's prev names the parent, which asyncio_queue_remove depends on.
    b->sibling = a->child;
    if (a->child != nullptr) {
        a->child->prev = b;
    }
    b->prev = a;
    a->child = b;
    return a;
}

// The child link is kept, so a detached task still carries its whole subtree.
void detach(asyncio_task_t *t) { t->sibling = t->prev = nullptr; }

// The classic two passes: meld neighbours left to right, then the pairs right to left.
asyncio_task_t *merge_children(asyncio_task_t *first) {
    asyncio_task_t *pairs = nullptr; // a stack linked through sibling
    while (first != nullptr) {
        asyncio_task_t *a = first;
        asyncio_task_t *b = a->sibling;
        // The start of the next pair is read before detach clears the links that lead to it.
        // Children A B C D E become the pairs AB, CD and E; an odd last one is melded with null
        // and comes back unchanged.
        first = b != nullptr ? b->sibling : nullptr;
        detach(a);
        if (b != nullptr) {
            detach(b);
        }
        asyncio_task_t *pair = meld(a, b);
        pair->sibling = pairs;
        pairs = pair;
    }
    asyncio_task_t *root = nullptr;
    while (pairs != nullptr) {
        asyncio_task_t *next = pairs->sibling;
        // The stack link must go before the meld, which expects a root without siblings. The stack
        // gives the last pair first, so the example continues with E, then CD, then AB.
        pairs->sibling = nullptr;
        root = meld(pairs, root);
        pairs = next;
    }
    return root;
}

} // namespace

asyncio_queue_t *asyncio_queue_new(void) { return kt_obj_malloc(asyncio_queue_t, &asyncio_queue_type); }

void asyncio_queue_push(asyncio_queue_t *q, asyncio_task_t *task, uint32_t key) {
    // A task lives in one queue at a time: pushing moves it.
    if (task->queue != nullptr) {
        // This must come before the links are cleared below, or the old neighbours would still
        // point at the task. If the old queue is q itself, the task gets a new key and goes behind
        // those already waiting with the same key.
        asyncio_queue_remove(task->queue, task);
    }
    // Wraps a key from any caller into the tick range: 2^29 + 5 becomes 5, and -1 cast to unsigned
    // becomes 2^29 - 1.
    task->key = key & (ASYNCIO_TICKS_PERIOD - 1);
    task->sequence = q->next_sequence++;
    task->child = nullptr;
    detach(task);
    task->queue = q;
    q->heap = meld(q->heap, task);
    q->count++;
}

asyncio_task_t *asyncio_queue_pop(asyncio_queue_t *q) {
    asyncio_task_t *root = q->heap;
    if (root == nullptr) {
        return nullptr;
    }
    // The root's children are the only candidates for the next root, so merging them restores the
    // heap.
    q->heap = merge_children(root->child);
    root->child = nullptr;
    root->queue = nullptr;
    q->count--;
    return root;
}

// The task must be in q, which is not checked here: queue_remove tests it first, and
// asyncio_queue_push passes the task's own queue.
void asyncio_queue_remove(asyncio_queue_t *q, asyncio_task_t *task) {
    if (task == q->heap) {
        asyncio_queue_pop(q);
        return;
    }
    // A task that is not the root has a prev: its parent if it is the first child, otherwise its
    // left sibling. Comparing prev's child with the task tells which link to mend.
    if (task->prev->child == task) {
        task->prev->child = task->sibling;
    } else {
        task->prev->sibling = task->sibling;
    }
    if (task->sibling != nullptr) {
        task->sibling->prev = task->prev;
    }
    detach(task);
    // The task's children stay queued: they are merged into one tree and melded back under the old
    // root or above it. Without children, meld gets null and leaves the heap as it was.
    q->heap = meld(q->heap, merge_children(task->child));
    task->child = nullptr;
    task->queue = nullptr;
    q->count--;
}

namespace {

asyncio_queue_t *queue_self(kt_obj_t self) {
    return (asyncio_queue_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(self, &asyncio_queue_type));
}

asyncio_task_t *task_arg(kt_obj_t o) {
    // The exact type is required, so an instance of a subclass is refused, whereas queue_self
    // accepts one and takes its native base.
    if (!kt_obj_is_exact_type(o, &asyncio_task_type)) {
        kt_raise_TypeError(KT_ERROR_TEXT("Task expected"));
    }
    return (asyncio_task_t *)KT_OBJ_TO_PTR(o);
}

kt_obj_t queue_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 0, false));
    return KT_OBJ_FROM_PTR(asyncio_queue_new());
}

kt_obj_t queue_unary_op(kt_unary_op_t op, kt_obj_t self) {
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(queue_self(self)->count != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)queue_self(self)->count);
        case KT_UNARY_OP_HASH:
            // The hash comes from the object handle, not the contents, so pushes and pops do not
            // change it.
            return kt_obj_new_small_int((kt_int_t)(self >> 2));
        default:
            return KT_OBJ_NULL;
    }
}

// push(task, key=None): key is a ticks value; None means now.
kt_obj_t queue_push(size_t n_args, const kt_obj_t *args) {
    asyncio_task_t *task = task_arg(args[1]);
    uint32_t key = n_args > 2 && args[2] != kt_const_none ? (uint32_t)kt_obj_get_int(args[2]) : asyncio_ticks_now();
    asyncio_queue_push(queue_self(args[0]), task, key);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(queue_push_obj, 2, 3, queue_push);

kt_obj_t queue_pop(kt_obj_t self) {
    asyncio_task_t *task = asyncio_queue_pop(queue_self(self));
    // The native pop reports an empty queue with null, which becomes an exception here; peek gives
    // None instead.
    if (task == nullptr) {
        kt_raise_IndexError(KT_ERROR_TEXT("empty queue"));
    }
    return KT_OBJ_FROM_PTR(task);
}
KT_DEFINE_CONST_FUN_OBJ_1(queue_pop_obj, queue_pop);

kt_obj_t queue_peek(kt_obj_t self) {
    asyncio_task_t *root = queue_self(self)->heap;
    return root == nullptr ? kt_const_none : KT_OBJ_FROM_PTR(root);
}
KT_DEFINE_CONST_FUN_OBJ_1(queue_peek_obj, queue_peek);

kt_obj_t queue_remove(kt_obj_t self, kt_obj_t task_in) {
    asyncio_task_t *task = task_arg(task_in);
    // This also refuses a task that is in no queue, as its queue is null. Unlinking a task through
    // the wrong queue would spoil that queue's root and count.
    if (task->queue != queue_self(self)) {
        kt_raise_ValueError(KT_ERROR_TEXT("task not in this queue"));
    }
    asyncio_queue_remove(queue_self(self), task);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(queue_remove_obj, queue_remove);

// await queue: the awaiting task waits in the queue until something pops it.
kt_obj_t queue_await(kt_obj_t self) { return asyncio_suspend_new(self); }
KT_DEFINE_CONST_FUN_OBJ_1(queue_await_obj, queue_await);

KT_CONSTINIT const kt_rom_map_elem_t queue_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_push), KT_ROM_PTR(&queue_push_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&queue_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_peek), KT_ROM_PTR(&queue_peek_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&queue_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR___await__), KT_ROM_PTR(&queue_await_obj)},
};
KT_DEFINE_CONST_DICT(queue_locals_dict, queue_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(asyncio_queue_type, KT_QSTR_TaskQueue, KT_TYPE_FLAG_NONE, make_new, queue_make_new,
                         unary_op, queue_unary_op, locals_dict, &queue_locals_dict);
