// The digitalio module: pins as digital inputs and outputs.

#include "py/objdict.h"
#include "py/objmodule.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

extern const kt_obj_module_t digitalio_module;

namespace {

const kt_rom_map_elem_t digitalio_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_digitalio)},
    {KT_ROM_QSTR(KT_QSTR_DigitalInOut), KT_ROM_PTR(&digitalio_digitalinout_type)},
    {KT_ROM_QSTR(KT_QSTR_Direction), KT_ROM_PTR(&digitalio_direction_type)},
    {KT_ROM_QSTR(KT_QSTR_DriveMode), KT_ROM_PTR(&digitalio_drive_mode_type)},
    {KT_ROM_QSTR(KT_QSTR_Pull), KT_ROM_PTR(&digitalio_pull_type)},
};
KT_DEFINE_CONST_DICT(digitalio_module_globals, digitalio_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(digitalio_module, digitalio_module_globals);
KT_REGISTER_MODULE(KT_QSTR_digitalio, digitalio_module);
