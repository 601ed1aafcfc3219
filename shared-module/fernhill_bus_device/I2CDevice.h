// The record of an I2CDevice: a bus (any object with the I2C methods) and one address.
#pragma once

#include <cstdint>

#include "py/obj.h"

struct fernhill_bus_device_i2cdevice_obj_t {
    kt_obj_base_t base;
    kt_obj_t i2c;
    uint8_t device_address;
};
