// The I2C API over the controller drivers.

#include "lib/rtos/i2c.h"

#include "lib/rtos/os_errno.h"

// Builds message lists on the stack for a plain read, a plain write or a write followed by a read,
// and passes each through one function to the controller driver. Readiness is checked before the
// count, so even an empty list fails on an unready device.
int i2c_transfer(const device *dev, i2c_msg *msgs, uint8_t num_msgs, uint16_t addr) {
    if (!device_is_ready(dev)) {
        return -OS_ENODEV;
    }
    if (num_msgs == 0) {
        return 0;
    }
    msgs[num_msgs - 1].flags |= I2C_MSG_STOP;
    return ((const i2c_driver_api *)dev->api)->transfer(dev, msgs, num_msgs, addr);
}

int i2c_write(const device *dev, const uint8_t *buf, uint32_t num_bytes, uint16_t addr) {
    i2c_msg msg = {(uint8_t *)buf, num_bytes, I2C_MSG_WRITE | I2C_MSG_STOP};
    return i2c_transfer(dev, &msg, 1, addr);
}

int i2c_read(const device *dev, uint8_t *buf, uint32_t num_bytes, uint16_t addr) {
    i2c_msg msg = {buf, num_bytes, I2C_MSG_READ | I2C_MSG_STOP};
    return i2c_transfer(dev, &msg, 1, addr);
}

int i2c_write_read(const device *dev, uint16_t addr, const void *write_buf, size_t num_write, void *read_buf,
                   size_t num_read) {
    // The write carries no stop; the restart flag on the second message turns to reading within
    // the same transfer.
    i2c_msg msgs[2] = {{(uint8_t *)write_buf, (uint32_t)num_write, I2C_MSG_WRITE},
                       {(uint8_t *)read_buf, (uint32_t)num_read, I2C_MSG_RESTART | I2C_MSG_READ | I2C_MSG_STOP}};
    return i2c_transfer(dev, msgs, 2, addr);
}
