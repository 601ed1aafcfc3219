// The chain of containers being printed.

#include "py/reprguard.h"

#include "py/state.h"

namespace {

void unlink_on_raise(nlr_jump_callback_node_t *node) {
    // The callback is the guard's first member, so the node's address is also the guard's.
    KT_STATE_THREAD(repr_guard_top) = ((kt_repr_guard_t *)node)->outer;
}

} // namespace

bool kt_repr_enter(kt_repr_guard_t *guard, kt_obj_t obj) {
    // Compares object words, not contents: an equal but distinct container still prints in full.
    for (const kt_repr_guard_t *g = KT_STATE_THREAD(repr_guard_top); g != nullptr; g = g->outer) {
        if (g->obj == obj) {
            return false;
        }
    }
    guard->obj = obj;
    guard->outer = KT_STATE_THREAD(repr_guard_top);
    nlr_push_jump_callback(&guard->callback, unlink_on_raise);
    KT_STATE_THREAD(repr_guard_top) = guard;
    return true;
}

// Guards must leave in the reverse order of entering, because the top becomes this guard's outer.
void kt_repr_leave(kt_repr_guard_t *guard) {
    KT_STATE_THREAD(repr_guard_top) = guard->outer;
    nlr_pop_jump_callback(false);
}
