// The json module's writing functions (modjson_dump.cpp), listed in the module table of
// modjson.cpp next to the reading ones.
#pragma once

#include "py/objfun.h"

// Documents nest at most this deep, written or read (CPython stops near 1000): a fixed bound
// rather than whatever the machine stack allows, so both directions agree on every board.
constexpr size_t KT_JSON_MAX_DEPTH = 2048;

extern const kt_obj_fun_builtin_var_t kt_json_dump_obj;
extern const kt_obj_fun_builtin_var_t kt_json_dumps_obj;
