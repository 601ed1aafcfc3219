// The board's bus functions while their modules are not in the firmware: weak, so that the
// module that builds a bus replaces its function with the real one.

#include "ports/zephyr/board/board_buses.h"

#include "py/objexcept.h"

namespace {

[[noreturn]] void not_yet(qstr what) {
    kt_raise_NotImplementedError_varg(KT_ERROR_TEXT("this firmware cannot make the board's %q yet"), what);
}

kt_obj_t missing_i2s_out() { not_yet(KT_QSTR_I2SOut); }
kt_obj_t missing_uart() { not_yet(KT_QSTR_UART); }
kt_obj_t missing_i2c() { not_yet(KT_QSTR_I2C); }

} // namespace

#define BOARD_BUS_MISSING(obj_name, fun)                                                           \
    __attribute__((weak)) extern constinit const kt_obj_fun_builtin_fixed_t obj_name = {{&kt_type_fun_builtin_0}, {._0 = fun}}

BOARD_BUS_MISSING(board_sai1_obj, missing_i2s_out);
BOARD_BUS_MISSING(board_sai0_obj, missing_i2s_out);
BOARD_BUS_MISSING(board_flexcomm2_uart_obj, missing_uart);
BOARD_BUS_MISSING(board_flexcomm4_uart_obj, missing_uart);
BOARD_BUS_MISSING(board_flexcomm3_i2c_obj, missing_i2c);
BOARD_BUS_MISSING(board_flexcomm2_i2c_obj, missing_i2c);
BOARD_BUS_MISSING(board_flexcomm7_i2c_obj, missing_i2c);
