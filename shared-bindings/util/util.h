// Errors that every product module's bindings raise the same way.
#pragma once

#include "py/obj.h"

// ValueError: the object has been deinitialised (every use after deinit()).
KT_NORETURN void raise_deinited_error(void);
// RuntimeError: the object is read-only.
KT_NORETURN void raise_read_only_error(void);
