// supervisor.runtime: the running state of the board, as properties.
#pragma once

#include "py/obj.h"

struct supervisor_runtime_obj_t {
    kt_obj_base_t base;
};

extern const kt_obj_type_t supervisor_runtime_type;
extern const supervisor_runtime_obj_t supervisor_runtime_obj;
