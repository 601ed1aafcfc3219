// I2C controllers: a transfer is a list of messages to one target address, each a buffer, its
// length and its flags. A message without the restart flag continues the transfer in the same
// direction; the last message always ends with a stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/device.h"

#define I2C_MSG_WRITE (0u << 0)
#define I2C_MSG_READ (1u << 0)
#define I2C_MSG_RW_MASK (1u << 0)
#define I2C_MSG_STOP (1u << 1)
#define I2C_MSG_RESTART (1u << 2)
#define I2C_MSG_ADDR_10_BITS (1u << 3)

#define I2C_BITRATE_STANDARD 100000u
#define I2C_BITRATE_FAST 400000u

struct i2c_msg {
    uint8_t *buf;
    uint32_t len;
    uint8_t flags;
};

struct i2c_driver_api {
    // 0, or -EIO (no acknowledge, a lost bus), -EBUSY (the bus is held by another controller),
    // -ENOTSUP (a transfer the controller cannot make).
    int (*transfer)(const device *dev, i2c_msg *msgs, uint8_t num_msgs, uint16_t addr);
};

// Sets the stop flag on the last message. -ENODEV when the device is not ready.
int i2c_transfer(const device *dev, i2c_msg *msgs, uint8_t num_msgs, uint16_t addr);
int i2c_write(const device *dev, const uint8_t *buf, uint32_t num_bytes, uint16_t addr);
int i2c_read(const device *dev, uint8_t *buf, uint32_t num_bytes, uint16_t addr);
int i2c_write_read(const device *dev, uint16_t addr, const void *write_buf, size_t num_write, void *read_buf,
                   size_t num_read);
