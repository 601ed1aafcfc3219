// Errors the bus bindings share.
#pragma once

#include "py/obj.h"

// RuntimeError: the operation needs the bus's lock (try_lock) first.
KT_NORETURN void raise_lock_required_error(void);
