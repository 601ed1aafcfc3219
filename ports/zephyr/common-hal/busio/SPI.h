// The record of an SPI bus on this port: an operating-system controller, its lock, two
// configuration records (the controller takes a record it has seen as unchanged, so a change
// goes into the other one) and the signal of the running transfer.
#pragma once

#include "lib/rtos/device.h"
#include "lib/rtos/mutex.h"
#include "lib/rtos/poll.h"
#include "lib/rtos/spi.h"
#include "py/obj.h"

struct busio_spi_obj_t {
    kt_obj_base_t base;
    const device *spi_device;
    k_mutex mutex;
    bool has_lock;
    spi_config config[2];
    uint8_t active_config;
    k_poll_signal signal;
};
