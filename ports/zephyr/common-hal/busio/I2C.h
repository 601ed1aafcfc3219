// The record of an I2C bus on this port: an operating-system controller and its lock.
#pragma once

#include "lib/rtos/device.h"
#include "lib/rtos/mutex.h"
#include "py/obj.h"

struct busio_i2c_obj_t {
    kt_obj_base_t base;
    const device *i2c_device;
    k_mutex mutex;
    bool has_lock; // the last try_lock succeeded, and no unlock since
};
