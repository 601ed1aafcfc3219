// collections.deque.
#pragma once

#include "py/obj.h"

// Exposes just the type object; the ring's layout stays private to the implementation.
extern const kt_obj_type_t kt_type_deque;
