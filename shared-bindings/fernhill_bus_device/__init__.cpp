// The fernhill_bus_device package and its modules i2c_device and spi_device.

#include "py/objdict.h"
#include "py/objmodule.h"
#include "shared-bindings/fernhill_bus_device/I2CDevice.h"
#include "shared-bindings/fernhill_bus_device/SPIDevice.h"

// Builds three constant module objects, a package and its two submodules, each from a table of
// names turned into a globals dict. The package table points at both submodules, so they can be
// reached as attributes of the package. These declarations stand first because that table takes
// the submodules' addresses before they are defined; they also give the const objects external
// linkage, which C++ does not give a namespace-scope const by default.
extern const kt_obj_module_t fernhill_bus_device_module;
extern const kt_obj_module_t fernhill_bus_device_i2c_device_module;
extern const kt_obj_module_t fernhill_bus_device_spi_device_module;

namespace {

const kt_rom_map_elem_t i2c_device_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_fernhill_bus_device_dot_i2c_device)},
    {KT_ROM_QSTR(KT_QSTR_I2CDevice), KT_ROM_PTR(&fernhill_bus_device_i2cdevice_type)},
};
KT_DEFINE_CONST_DICT(i2c_device_globals, i2c_device_globals_table);

const kt_rom_map_elem_t spi_device_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_fernhill_bus_device_dot_spi_device)},
    {KT_ROM_QSTR(KT_QSTR_SPIDevice), KT_ROM_PTR(&fernhill_bus_device_spidevice_type)},
};
KT_DEFINE_CONST_DICT(spi_device_globals, spi_device_globals_table);

const kt_rom_map_elem_t package_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_fernhill_bus_device)},
    {KT_ROM_QSTR(KT_QSTR_i2c_device), KT_ROM_PTR(&fernhill_bus_device_i2c_device_module)},
    {KT_ROM_QSTR(KT_QSTR_spi_device), KT_ROM_PTR(&fernhill_bus_device_spi_device_module)},
};
KT_DEFINE_CONST_DICT(package_globals, package_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(fernhill_bus_device_i2c_device_module, i2c_device_globals);
KT_DEFINE_CONST_MODULE(fernhill_bus_device_spi_device_module, spi_device_globals);
KT_DEFINE_CONST_MODULE(fernhill_bus_device_module, package_globals);
// Each module is registered under the same qstr as its __name__ entry, the dotted submodule names
// included, so a renamed module needs both places changed.
KT_REGISTER_MODULE(KT_QSTR_fernhill_bus_device, fernhill_bus_device_module);
KT_REGISTER_MODULE(KT_QSTR_fernhill_bus_device_dot_i2c_device, fernhill_bus_device_i2c_device_module);
KT_REGISTER_MODULE(KT_QSTR_fernhill_bus_device_dot_spi_device, fernhill_bus_device_spi_device_module);
