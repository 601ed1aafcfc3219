// The record of a DigitalInOut on this port.
#pragma once

#include "ports/zephyr/common-hal/microcontroller/Pin.h"
#include "shared-bindings/digitalio/Direction.h"
#include "shared-bindings/digitalio/DriveMode.h"
#include "shared-bindings/digitalio/Pull.h"

struct digitalio_digitalinout_obj_t {
    kt_obj_base_t base;
    const mcu_pin_obj_t *pin; // null once de-initialised
    digitalio_direction_t direction;
    bool value; // the last value written
    digitalio_drive_mode_t drive_mode;
    digitalio_pull_t pull;
};
