// The runtime helpers behind CALL_INTRINSIC_1 and CALL_INTRINSIC_2.
#pragma once

#include "py/obj.h"

kt_obj_t kt_call_intrinsic_1(kt_uint_t intrinsic, kt_obj_t arg);
kt_obj_t kt_call_intrinsic_2(kt_uint_t intrinsic, kt_obj_t arg1, kt_obj_t arg2);
