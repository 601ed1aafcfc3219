// SPIDevice: its arguments and the context manager.

#include "shared-bindings/fernhill_bus_device/SPIDevice.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objfun.h"

namespace {

// Exposes an SPI device to Python as a context manager: construction records the bus, an optional
// chip select pin and the transfer settings, and a with block calls the native enter and exit.
// There are no transfer methods here, so data moves through the object that entering returns. The
// cast assumes that self is an instance of this type.
fernhill_bus_device_spidevice_obj_t *native(kt_obj_t self_in) {
    return (fernhill_bus_device_spidevice_obj_t *)KT_OBJ_TO_PTR(self_in);
}

// The bus and chip select may be given by position; the remaining settings are keyword-only, so a
// bare number cannot be taken for the wrong one.
kt_obj_t spidevice_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *all_args) {
    enum { ARG_spi, ARG_chip_select, ARG_cs_active_value, ARG_baudrate, ARG_polarity, ARG_phase, ARG_extra_clocks };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_spi, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_chip_select, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_cs_active_value, KT_ARG_KW_ONLY | KT_ARG_BOOL, {.u_bool = false}},
        {KT_QSTR_baudrate, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 100000}},
        {KT_QSTR_polarity, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_phase, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_extra_clocks, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, all_args, KT_ARRAY_SIZE(allowed), allowed, args);
    // Accepts a DigitalInOut or None and raises for other types, before anything is allocated.
    kt_obj_t cs = kt_arg_validate_type_or_none(args[ARG_chip_select].u_obj, &digitalio_digitalinout_type,
                                               KT_QSTR_chip_select);
    fernhill_bus_device_spidevice_obj_t *self = kt_obj_malloc(fernhill_bus_device_spidevice_obj_t, type);
    // A device without a chip select is represented by a null pointer on the native side, so None
    // is translated here.
    common_hal_fernhill_bus_device_spidevice_construct(
        self, args[ARG_spi].u_obj, cs == kt_const_none ? nullptr : (digitalio_digitalinout_obj_t *)KT_OBJ_TO_PTR(cs),
        args[ARG_cs_active_value].u_bool, (uint32_t)args[ARG_baudrate].u_int, (uint8_t)args[ARG_polarity].u_int,
        (uint8_t)args[ARG_phase].u_int, (uint8_t)args[ARG_extra_clocks].u_int);
    return KT_OBJ_FROM_PTR(self);
}

// Returns whatever the native enter gives back, so that call decides what "as" binds, unlike
// I2CDevice, which returns itself.
kt_obj_t spidevice_enter(kt_obj_t self_in) { return common_hal_fernhill_bus_device_spidevice_enter(native(self_in)); }

// Ignores the exception details and returns None, so an error raised in the block still propagates
// after the native exit.
kt_obj_t spidevice_exit(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    common_hal_fernhill_bus_device_spidevice_exit(native(args[0]));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(spidevice_enter_obj, spidevice_enter);
// Self plus the three exception values.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(spidevice_exit_obj, 4, 4, spidevice_exit);

const kt_rom_map_elem_t spidevice_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&spidevice_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&spidevice_exit_obj)},
};
KT_DEFINE_CONST_DICT(spidevice_locals_dict, spidevice_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(fernhill_bus_device_spidevice_type, KT_QSTR_SPIDevice, KT_TYPE_FLAG_NONE, make_new,
                         spidevice_make_new, locals_dict, (kt_obj_dict_t *)&spidevice_locals_dict);
