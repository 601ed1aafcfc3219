// I2CDevice: its arguments, and the slice keywords passed on to the bus.

#include "shared-bindings/fernhill_bus_device/I2CDevice.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "shared-bindings/busio/buffer_slice.h"

namespace {

// Turns Python calls on an I2C device into calls on the native implementation, which does the bus
// work. Construction parses the arguments, sets up the object and, unless told not to, probes the
// address. A with block locks the bus on entry and unlocks it on exit, and the transfers are meant
// to run in between, as they take no lock at this level. The cast from object to native struct
// does no checking, so the methods rely on receiving an instance of this type.
fernhill_bus_device_i2cdevice_obj_t *native(kt_obj_t self_in) {
    return (fernhill_bus_device_i2cdevice_obj_t *)KT_OBJ_TO_PTR(self_in);
}

// Probing is on by default, so creating a device normally causes bus traffic and raises ValueError
// if nothing answers. Passing probe=False allows a device that is not yet connected.
kt_obj_t i2cdevice_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *all_args) {
    // The order must match the rows of the table below, because these values index the parsed
    // arguments.
    enum { ARG_i2c, ARG_device_address, ARG_probe };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_i2c, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_device_address, KT_ARG_REQUIRED | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_probe, KT_ARG_BOOL, {.u_bool = true}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, all_args, KT_ARRAY_SIZE(allowed), allowed, args);
    fernhill_bus_device_i2cdevice_obj_t *self = kt_obj_malloc(fernhill_bus_device_i2cdevice_obj_t, type);
    common_hal_fernhill_bus_device_i2cdevice_construct(self, args[ARG_i2c].u_obj,
                                                       (uint8_t)args[ARG_device_address].u_int);
    // Has to follow the construct call, which gives the object the bus and address to probe. If
    // the probe raises, the constructor returns no device to the caller.
    if (args[ARG_probe].u_bool) {
        common_hal_fernhill_bus_device_i2cdevice_probe_for_device(self);
    }
    return KT_OBJ_FROM_PTR(self);
}

// Returning the device itself is what lets "with device as d" bind d to it.
kt_obj_t i2cdevice_enter(kt_obj_t self_in) {
    common_hal_fernhill_bus_device_i2cdevice_lock(native(self_in));
    return self_in;
}

// Receives self and the three exception values of the context manager protocol. Those three are
// ignored, so the bus is unlocked whether or not the block failed, and returning None lets an
// exception carry on.
kt_obj_t i2cdevice_exit(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    common_hal_fernhill_bus_device_i2cdevice_unlock(native(args[0]));
    return kt_const_none;
}

// Fills a caller's buffer, or the part of it picked by start and end, which must be given as
// keywords.
kt_obj_t i2cdevice_readinto(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end };
    // An omitted end is passed on as BUFFER_SLICE_END_DEFAULT; nothing here compares the limits
    // with the buffer's length.
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    // The first positional argument is self, which the table does not list, so parsing starts one
    // further on with a count one lower.
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    common_hal_fernhill_bus_device_i2cdevice_readinto(native(pos_args[0]), args[ARG_buffer].u_obj,
                                                      args[ARG_start].u_int, args[ARG_end].u_int);
    return kt_const_none;
}

// Parses the same arguments as readinto, but the buffer is the source of the data.
kt_obj_t i2cdevice_write(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    common_hal_fernhill_bus_device_i2cdevice_write(native(pos_args[0]), args[ARG_buffer].u_obj, args[ARG_start].u_int,
                                                   args[ARG_end].u_int);
    return kt_const_none;
}

// Each buffer has its own pair of limits, so parts of two buffers, or two parts of one, can be
// used in a single call.
kt_obj_t i2cdevice_write_then_readinto(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    enum { ARG_out_buffer, ARG_in_buffer, ARG_out_start, ARG_out_end, ARG_in_start, ARG_in_end };
    static KT_CONSTINIT const kt_arg_t allowed[] = {
        {KT_QSTR_out_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_in_buffer, KT_ARG_REQUIRED | KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_out_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_out_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
        {KT_QSTR_in_start, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_in_end, KT_ARG_KW_ONLY | KT_ARG_INT, {.u_int = BUFFER_SLICE_END_DEFAULT}},
    };
    kt_arg_val_t args[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, args);
    // The four limits are all integers, so the compiler would not notice a swap: the out pair
    // comes first, then the in pair.
    common_hal_fernhill_bus_device_i2cdevice_write_then_readinto(
        native(pos_args[0]), args[ARG_out_buffer].u_obj, args[ARG_in_buffer].u_obj, args[ARG_out_start].u_int,
        args[ARG_out_end].u_int, args[ARG_in_start].u_int, args[ARG_in_end].u_int);
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(i2cdevice_enter_obj, i2cdevice_enter);
// Exactly four arguments: self, exception type, exception value and traceback.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(i2cdevice_exit_obj, 4, 4, i2cdevice_exit);
// The minimum of 1 counts self alone. A missing buffer is caught by the required flag in the
// argument table, which also lets it be passed by keyword.
KT_DEFINE_CONST_FUN_OBJ_KW(i2cdevice_readinto_obj, 1, i2cdevice_readinto);
KT_DEFINE_CONST_FUN_OBJ_KW(i2cdevice_write_obj, 1, i2cdevice_write);
KT_DEFINE_CONST_FUN_OBJ_KW(i2cdevice_write_then_readinto_obj, 1, i2cdevice_write_then_readinto);

const kt_rom_map_elem_t i2cdevice_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&i2cdevice_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&i2cdevice_exit_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&i2cdevice_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&i2cdevice_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_write_then_readinto), KT_ROM_PTR(&i2cdevice_write_then_readinto_obj)},
};
KT_DEFINE_CONST_DICT(i2cdevice_locals_dict, i2cdevice_locals_table);

} // namespace

// No flags are set, as the locals table holds only functions and no properties.
KT_DEFINE_CONST_OBJ_TYPE(fernhill_bus_device_i2cdevice_type, KT_QSTR_I2CDevice, KT_TYPE_FLAG_NONE, make_new,
                         i2cdevice_make_new, locals_dict, (kt_obj_dict_t *)&i2cdevice_locals_dict);
