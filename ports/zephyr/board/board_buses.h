// The functions of the board module that return the board's buses and audio outputs. Each
// is built on first call from its operating-system device and is the same object after;
// until the module that builds it is in the firmware, a call raises NotImplementedError.
#pragma once

#include "py/objfun.h"

extern const kt_obj_fun_builtin_fixed_t board_sai1_obj;
extern const kt_obj_fun_builtin_fixed_t board_sai0_obj;
extern const kt_obj_fun_builtin_fixed_t board_flexcomm2_uart_obj;
extern const kt_obj_fun_builtin_fixed_t board_flexcomm4_uart_obj;
extern const kt_obj_fun_builtin_fixed_t board_flexcomm3_i2c_obj;
extern const kt_obj_fun_builtin_fixed_t board_flexcomm2_i2c_obj;
extern const kt_obj_fun_builtin_fixed_t board_flexcomm7_i2c_obj;
