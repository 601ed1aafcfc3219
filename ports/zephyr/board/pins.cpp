// The board module's table for this board: its id, its pin names (board_pins.h, in order) and
// the functions that return its buses.

#include "ports/zephyr/board/board_buses.h"
#include "ports/zephyr/board/board_pins.h"
#include "ports/zephyr/common-hal/microcontroller/Pin.h"
#include "shared-bindings/board/__init__.h"

namespace {

// Builds the constant name table behind the board module, where a lookup yields a pin object or a
// function that returns a bus. This macro turns one BOARD_PINS row into one element; its trailing
// comma is why the expansion below has none after it.
#define BOARD_PIN_ENTRY(name, port, number) {KT_ROM_QSTR(name), KT_ROM_PTR(MCU_PIN(port, number))},

// Names that share a function object share the bus: UART and ARDUINO_SERIAL both reach
// board_flexcomm2_uart_obj. No bus is built by the lookup, only by the call. SPI is absent because
// board_spi_attr answers for it.
const kt_rom_map_elem_t board_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_board)},
    {KT_ROM_QSTR(KT_QSTR_board_id), KT_ROM_QSTR(KT_QSTR_nxp_frdm_mcxn947)},
    BOARD_PINS(BOARD_PIN_ENTRY)
    {KT_ROM_QSTR(KT_QSTR_SAI1), KT_ROM_PTR(&board_sai1_obj)},
    {KT_ROM_QSTR(KT_QSTR_SAI0), KT_ROM_PTR(&board_sai0_obj)},
    {KT_ROM_QSTR(KT_QSTR_FLEXCOMM2_LPUART2), KT_ROM_PTR(&board_flexcomm2_uart_obj)},
    {KT_ROM_QSTR(KT_QSTR_ARDUINO_SERIAL), KT_ROM_PTR(&board_flexcomm2_uart_obj)},
    {KT_ROM_QSTR(KT_QSTR_M2_HCI_BT_UART), KT_ROM_PTR(&board_flexcomm2_uart_obj)},
    {KT_ROM_QSTR(KT_QSTR_UART), KT_ROM_PTR(&board_flexcomm2_uart_obj)},
    {KT_ROM_QSTR(KT_QSTR_FLEXCOMM4_LPUART4), KT_ROM_PTR(&board_flexcomm4_uart_obj)},
    {KT_ROM_QSTR(KT_QSTR_FLEXCOMM3_LPI2C3), KT_ROM_PTR(&board_flexcomm3_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_MIKROBUS_I2C), KT_ROM_PTR(&board_flexcomm3_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_FLEXCOMM2_LPI2C2), KT_ROM_PTR(&board_flexcomm2_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_NXP_8080_TOUCH_PANEL_I2C), KT_ROM_PTR(&board_flexcomm2_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_ARDUINO_I2C), KT_ROM_PTR(&board_flexcomm2_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_I2C), KT_ROM_PTR(&board_flexcomm2_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_FLEXCOMM7_LPI2C7), KT_ROM_PTR(&board_flexcomm7_i2c_obj)},
    {KT_ROM_QSTR(KT_QSTR_DVP_20PIN_I2C), KT_ROM_PTR(&board_flexcomm7_i2c_obj)},
};

#undef BOARD_PIN_ENTRY

} // namespace

// Stands outside the unnamed namespace, where it would have internal linkage and no other file
// could name it.
KT_DEFINE_CONST_DICT(board_module_globals, board_module_globals_table);
