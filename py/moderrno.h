// The constants of the errno module: the board's error numbers by name. A provisional table
// until the module itself exists; the parser folds errno.X through it.
#pragma once

#include "py/objdict.h"

extern kt_obj_dict_t kt_module_errno_globals;
