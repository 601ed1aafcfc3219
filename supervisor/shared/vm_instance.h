// One interpreter instance per run of user code: a fresh heap, interned-string pool and
// module table, torn down completely at the run's end.
#pragma once

#include "py/obj.h"
#include "supervisor/shared/safe_mode.h"

void start_kt(safe_mode_t safe_mode);
// exception: what ended the run (its text is kept for the next run), null, or
// KT_OBJ_SENTINEL to leave the kept text alone (after the prompt).
void cleanup_after_vm(kt_obj_t exception);
bool vm_is_running(void);
