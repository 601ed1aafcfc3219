// supervisor.RunReason: why the current program run started.
#pragma once

#include "py/obj.h"
#include "supervisor/shared/run_state.h"

extern const kt_obj_type_t supervisor_run_reason_type;

// The member for a reason.
kt_obj_t supervisor_run_reason_to_obj(supervisor_run_reason_t reason);
