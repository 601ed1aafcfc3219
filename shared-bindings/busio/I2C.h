// busio.I2C: the board's I2C buses, and the operations other modules use on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/zephyr/common-hal/busio/I2C.h"
#include "shared-bindings/microcontroller/Pin.h"

extern const kt_obj_type_t busio_i2c_type;

busio_i2c_obj_t *common_hal_busio_i2c_construct_from_device(busio_i2c_obj_t *self, const device *dev);
// Buses cannot be made from pins on this board: raises NotImplementedError.
[[noreturn]] void common_hal_busio_i2c_construct(busio_i2c_obj_t *self, const mcu_pin_obj_t *scl,
                                                 const mcu_pin_obj_t *sda, uint32_t frequency, uint32_t timeout);
void common_hal_busio_i2c_deinit(busio_i2c_obj_t *self);
void common_hal_busio_i2c_mark_deinit(busio_i2c_obj_t *self);
void common_hal_busio_i2c_never_reset(busio_i2c_obj_t *self);
bool common_hal_busio_i2c_deinited(busio_i2c_obj_t *self);

bool common_hal_busio_i2c_try_lock(busio_i2c_obj_t *self);
bool common_hal_busio_i2c_has_lock(busio_i2c_obj_t *self);
void common_hal_busio_i2c_unlock(busio_i2c_obj_t *self);

// True when a target acknowledges the address.
bool common_hal_busio_i2c_probe(busio_i2c_obj_t *self, uint16_t address);
// 0, or -EIO (no acknowledge and other failures), -16 (busy bus), -EOPNOTSUPP.
int common_hal_busio_i2c_write(busio_i2c_obj_t *self, uint16_t address, const uint8_t *data, size_t length);
int common_hal_busio_i2c_read(busio_i2c_obj_t *self, uint16_t address, uint8_t *data, size_t length);
int common_hal_busio_i2c_write_read(busio_i2c_obj_t *self, uint16_t address, const uint8_t *out_data,
                                    size_t out_length, uint8_t *in_data, size_t in_length);
