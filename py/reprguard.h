// Printing a container that holds itself: the containers being printed form a chain, and one
// met again inside itself prints as a placeholder ([...], {...}) instead of without end.
#pragma once

#include "py/nlr.h"
#include "py/obj.h"

struct kt_repr_guard_t {
    nlr_jump_callback_node_t callback; // takes the record off the chain when printing raises
    kt_obj_t obj;
    kt_repr_guard_t *outer;
};

// Puts obj on the chain and returns true, or returns false (and puts nothing) when obj is
// already being printed. The guard lives in the printing function's frame.
bool kt_repr_enter(kt_repr_guard_t *guard, kt_obj_t obj);
// Takes the guard of a successful enter off the chain.
void kt_repr_leave(kt_repr_guard_t *guard);
