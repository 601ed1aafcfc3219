// The busio module: I2C, SPI and UART buses.

#include "py/objdict.h"
#include "py/objmodule.h"
#include "shared-bindings/busio/I2C.h"
#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/busio/UART.h"

extern const kt_obj_module_t busio_module;

namespace {

const kt_rom_map_elem_t busio_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_busio)},
    {KT_ROM_QSTR(KT_QSTR_I2C), KT_ROM_PTR(&busio_i2c_type)},
    {KT_ROM_QSTR(KT_QSTR_SPI), KT_ROM_PTR(&busio_spi_type)},
    {KT_ROM_QSTR(KT_QSTR_UART), KT_ROM_PTR(&busio_uart_type)},
};
KT_DEFINE_CONST_DICT(busio_module_globals, busio_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(busio_module, busio_module_globals);
KT_REGISTER_MODULE(KT_QSTR_busio, busio_module);
