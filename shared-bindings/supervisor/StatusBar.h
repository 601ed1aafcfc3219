// supervisor.status_bar: which sinks (console title, display) get the status bar.
#pragma once

#include "py/obj.h"

struct supervisor_status_bar_obj_t {
    kt_obj_base_t base;
};

extern const kt_obj_type_t supervisor_status_bar_type;
extern const supervisor_status_bar_obj_t supervisor_status_bar_obj;
