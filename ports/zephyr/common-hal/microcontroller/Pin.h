// A pin of the processor: its GPIO port device and its number on that port.
#pragma once

#include <cstdint>

#include "lib/rtos/device.h"
#include "ports/zephyr/common-hal/microcontroller/mcu_pins.h"
#include "py/obj.h"

struct mcu_pin_obj_t {
    kt_obj_base_t base;
    const device *port;
    uint8_t number;
};

// The 192 pins, P0_00 to P5_31, in order.
extern const mcu_pin_obj_t mcu_pin_objs[MCU_PIN_COUNT];
#define MCU_PIN(port, number) (&mcu_pin_objs[(port) * 32 + (number)])
