// The built-in functions that the runtime refers to directly.
#pragma once

#include "py/objfun.h"

extern const kt_obj_fun_builtin_fixed_t kt_builtin_next_obj;
