// The errno module: the board's error numbers by name (the parser folds errno.X through these
// constants), and errorcode, the names by number.
#pragma once

#include "py/objdict.h"

extern kt_obj_dict_t kt_module_errno_globals;
extern const kt_obj_dict_t kt_errno_errorcode_dict;
