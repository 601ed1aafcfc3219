// Calls a bus's method by name, as Python would: any object with the methods serves as a bus.
#pragma once

#include <cstddef>

#include "py/obj.h"

// kw holds n_kw pairs of a qstr key and a value.
kt_obj_t bus_call(kt_obj_t bus, qstr method, size_t n_args, const kt_obj_t *args, size_t n_kw, const kt_obj_t *kw);
// Calls bus.try_lock() until it answers true, running background work between the tries;
// false when a keyboard interrupt stopped the wait.
bool bus_lock(kt_obj_t bus);
