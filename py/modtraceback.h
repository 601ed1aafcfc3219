// The traceback module's two functions, with their arguments already parsed.
#pragma once

#include "py/obj.h"

// value and tb are KT_OBJ_NULL when not given; limit and file are None by default.
kt_obj_t kt_traceback_print_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, kt_obj_t file,
                                      bool chain);
// Returns a one-element list holding the text print_exception would print.
kt_obj_t kt_traceback_format_exception(kt_obj_t exc, kt_obj_t value, kt_obj_t tb, kt_obj_t limit, kt_obj_t file,
                                       bool chain);

