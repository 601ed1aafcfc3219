// fernhill_bus_device.i2c_device.I2CDevice: one device on an I2C bus, as a context manager
// that holds the bus's lock.
#pragma once

#include "shared-module/fernhill_bus_device/I2CDevice.h"

// Declares the device type and the native calls behind it. The order is construct, an optional
// probe, then lock, transfers and unlock; the binding's context manager supplies the lock and
// unlock.
extern const kt_obj_type_t fernhill_bus_device_i2cdevice_type;

// The probe is a separate call, so construction can be used without it.
void common_hal_fernhill_bus_device_i2cdevice_construct(fernhill_bus_device_i2cdevice_obj_t *self, kt_obj_t i2c,
                                                        uint8_t device_address);
// Probes the address with the bus locked; ValueError when nothing answers.
void common_hal_fernhill_bus_device_i2cdevice_probe_for_device(fernhill_bus_device_i2cdevice_obj_t *self);
// Called on entering a with block; each lock is paired with the unlock below.
void common_hal_fernhill_bus_device_i2cdevice_lock(fernhill_bus_device_i2cdevice_obj_t *self);
void common_hal_fernhill_bus_device_i2cdevice_unlock(fernhill_bus_device_i2cdevice_obj_t *self);
// The binding forwards start and end as given, including the default that marks an omitted end.
void common_hal_fernhill_bus_device_i2cdevice_readinto(fernhill_bus_device_i2cdevice_obj_t *self, kt_obj_t buffer,
                                                       kt_int_t start, kt_int_t end);
void common_hal_fernhill_bus_device_i2cdevice_write(fernhill_bus_device_i2cdevice_obj_t *self, kt_obj_t buffer,
                                                    kt_int_t start, kt_int_t end);
// Out limits select the bytes to write, in limits the space to fill.
void common_hal_fernhill_bus_device_i2cdevice_write_then_readinto(fernhill_bus_device_i2cdevice_obj_t *self,
                                                                  kt_obj_t out_buffer, kt_obj_t in_buffer,
                                                                  kt_int_t out_start, kt_int_t out_end,
                                                                  kt_int_t in_start, kt_int_t in_end);
