// The builtins namespace: the table that name lookup falls back to after the globals.
#pragma once

#include "py/objdict.h"

extern kt_obj_dict_t kt_builtins_dict_obj;
