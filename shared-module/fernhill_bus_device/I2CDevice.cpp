// I2CDevice: a bus and an address, probed at construction; transfers are the bus's own
// methods, given the end of a slice only when the caller set it.

#include "shared-bindings/fernhill_bus_device/I2CDevice.h"

#include "py/objexcept.h"
#include "py/objint.h"
#include "shared-bindings/busio/buffer_slice.h"
#include "shared-module/fernhill_bus_device/bus_call.h"

void common_hal_fernhill_bus_device_i2cdevice_construct(fernhill_bus_device_i2cdevice_obj_t *self, kt_obj_t i2c,
                                                        uint8_t device_address) {
    self->i2c = i2c;
    self->device_address = device_address;
}

// An interrupt stops the wait; the calls that follow then run without the lock.
void common_hal_fernhill_bus_device_i2cdevice_lock(fernhill_bus_device_i2cdevice_obj_t *self) { bus_lock(self->i2c); }

void common_hal_fernhill_bus_device_i2cdevice_unlock(fernhill_bus_device_i2cdevice_obj_t *self) {
    bus_call(self->i2c, KT_QSTR_unlock, 0, nullptr, 0, nullptr);
}

void common_hal_fernhill_bus_device_i2cdevice_probe_for_device(fernhill_bus_device_i2cdevice_obj_t *self) {
    common_hal_fernhill_bus_device_i2cdevice_lock(self);
    kt_obj_t address = kt_obj_new_small_int(self->device_address);
    kt_obj_t found = bus_call(self->i2c, KT_QSTR_probe, 1, &address, 0, nullptr);
    common_hal_fernhill_bus_device_i2cdevice_unlock(self);
    if (!kt_obj_is_true(found)) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("No I2C device at address: 0x%x"), self->device_address);
    }
}

namespace {

// Appends key=value unless the value is the default end.
size_t add_end(kt_obj_t *kw, size_t n_kw, qstr key, kt_int_t end) {
    if (end == BUFFER_SLICE_END_DEFAULT) {
        return n_kw;
    }
    kw[2 * n_kw] = KT_ROM_QSTR(key);
    kw[2 * n_kw + 1] = kt_obj_new_int(end);
    return n_kw + 1;
}

} // namespace

void common_hal_fernhill_bus_device_i2cdevice_readinto(fernhill_bus_device_i2cdevice_obj_t *self, kt_obj_t buffer,
                                                       kt_int_t start, kt_int_t end) {
    kt_obj_t args[2] = {kt_obj_new_small_int(self->device_address), buffer};
    kt_obj_t kw[4] = {KT_ROM_QSTR(KT_QSTR_start), kt_obj_new_int(start)};
    size_t n_kw = add_end(kw, 1, KT_QSTR_end, end);
    bus_call(self->i2c, KT_QSTR_readfrom_into, 2, args, n_kw, kw);
}

void common_hal_fernhill_bus_device_i2cdevice_write(fernhill_bus_device_i2cdevice_obj_t *self, kt_obj_t buffer,
                                                    kt_int_t start, kt_int_t end) {
    kt_obj_t args[2] = {kt_obj_new_small_int(self->device_address), buffer};
    kt_obj_t kw[4] = {KT_ROM_QSTR(KT_QSTR_start), kt_obj_new_int(start)};
    size_t n_kw = add_end(kw, 1, KT_QSTR_end, end);
    bus_call(self->i2c, KT_QSTR_writeto, 2, args, n_kw, kw);
}

void common_hal_fernhill_bus_device_i2cdevice_write_then_readinto(fernhill_bus_device_i2cdevice_obj_t *self,
                                                                  kt_obj_t out_buffer, kt_obj_t in_buffer,
                                                                  kt_int_t out_start, kt_int_t out_end,
                                                                  kt_int_t in_start, kt_int_t in_end) {
    kt_obj_t args[3] = {kt_obj_new_small_int(self->device_address), out_buffer, in_buffer};
    kt_obj_t kw[8] = {KT_ROM_QSTR(KT_QSTR_out_start), kt_obj_new_int(out_start), KT_ROM_QSTR(KT_QSTR_in_start),
                      kt_obj_new_int(in_start)};
    size_t n_kw = add_end(kw, 2, KT_QSTR_out_end, out_end);
    n_kw = add_end(kw, n_kw, KT_QSTR_in_end, in_end);
    bus_call(self->i2c, KT_QSTR_writeto_then_readfrom, 3, args, n_kw, kw);
}
