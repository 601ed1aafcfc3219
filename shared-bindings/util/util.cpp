// Errors shared by the product modules' bindings.

#include "shared-bindings/util/util.h"

#include "py/objexcept.h"

void raise_deinited_error(void) { kt_raise_ValueError(KT_ERROR_TEXT("object was deinitialized; make a new one")); }

void raise_read_only_error(void) { kt_raise_RuntimeError(KT_ERROR_TEXT("object is read-only")); }
