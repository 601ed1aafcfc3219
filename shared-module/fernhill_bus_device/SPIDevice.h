// The record of an SPIDevice: a bus, its settings for this device, and its chip select.
#pragma once

#include <cstdint>

#include "py/obj.h"
#include "shared-bindings/digitalio/DigitalInOut.h"

struct fernhill_bus_device_spidevice_obj_t {
    kt_obj_base_t base;
    kt_obj_t spi;
    uint32_t baudrate;
    uint8_t polarity;
    uint8_t phase;
    uint8_t extra_clocks;
    digitalio_digitalinout_obj_t *chip_select; // null without one
    bool cs_active_value;
};
