// Errors the bus bindings share.

#include "shared-bindings/busio/bus_errors.h"

#include "py/objexcept.h"

void raise_lock_required_error(void) { kt_raise_RuntimeError(KT_ERROR_TEXT("Function requires lock")); }
