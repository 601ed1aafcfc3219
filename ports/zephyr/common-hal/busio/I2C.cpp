// I2C buses on the operating system's I2C driver: the lock, the message shapes of each
// operation and the mapping of the driver's errors.

#include "shared-bindings/busio/I2C.h"

#include "lib/rtos/i2c.h"
#include "lib/rtos/os_errno.h"
#include "py/objexcept.h"
#include "shared-bindings/microcontroller/Pin.h"

namespace {

// The errors Python sees: unsupported, busy, and I/O error for everything else.
int map_result(int result) {
    if (result == 0) {
        return 0;
    }
    if (result == -OS_ENOTSUP) {
        return -OS_EOPNOTSUPP;
    }
    // Any other nonzero result, even a positive one, becomes -OS_EIO.
    return result == -OS_EBUSY ? -OS_EBUSY : -OS_EIO;
}

} // namespace

// The caller owns the storage and must run this once per bus: a second run would reinitialise a
// mutex that may be held. board_i2c ensures this with its built pointer, and checks device
// readiness first.
busio_i2c_obj_t *common_hal_busio_i2c_construct_from_device(busio_i2c_obj_t *self, const device *dev) {
    self->base.type = &busio_i2c_type;
    self->i2c_device = dev;
    k_mutex_init(&self->mutex);
    self->has_lock = false;
    return self;
}

// Raises without touching the record; buses come only from construct_from_device.
void common_hal_busio_i2c_construct(busio_i2c_obj_t *self, const mcu_pin_obj_t *scl, const mcu_pin_obj_t *sda,
                                    uint32_t frequency, uint32_t timeout) {
    (void)self;
    (void)scl;
    (void)sda;
    (void)frequency;
    (void)timeout;
    kt_raise_NotImplementedError_varg(KT_ERROR_TEXT("%q cannot be made from pins on this board"),
                                      (qstr)KT_QSTR_I2C);
}

// The board's buses are never released.
void common_hal_busio_i2c_deinit(busio_i2c_obj_t *self) { (void)self; }
void common_hal_busio_i2c_mark_deinit(busio_i2c_obj_t *self) { (void)self; }
void common_hal_busio_i2c_never_reset(busio_i2c_obj_t *self) { (void)self; }
bool common_hal_busio_i2c_deinited(busio_i2c_obj_t *self) {
    (void)self;
    return false;
}

// K_NO_WAIT makes a busy bus return false at once instead of blocking, so waiting is left to the
// caller.
bool common_hal_busio_i2c_try_lock(busio_i2c_obj_t *self) {
    self->has_lock = k_mutex_lock(&self->mutex, K_NO_WAIT) == 0;
    return self->has_lock;
}

bool common_hal_busio_i2c_has_lock(busio_i2c_obj_t *self) { return self->has_lock; }

void common_hal_busio_i2c_unlock(busio_i2c_obj_t *self) {
    // Cleared before the mutex is released; afterwards, it could overwrite the true just set by
    // another thread that took the lock.
    self->has_lock = false;
    k_mutex_unlock(&self->mutex);
}

// Sends the address with no data bytes and counts an acknowledged transfer as a device found.
// Every driver error reads as false, a busy controller included.
bool common_hal_busio_i2c_probe(busio_i2c_obj_t *self, uint16_t address) {
    i2c_msg msg = {nullptr, 0, I2C_MSG_WRITE | I2C_MSG_STOP};
    return i2c_transfer(self->i2c_device, &msg, 1, address) == 0;
}

int common_hal_busio_i2c_write(busio_i2c_obj_t *self, uint16_t address, const uint8_t *data, size_t length) {
    // The cast drops const because i2c_msg uses one buffer pointer for both directions; this
    // message is only a write.
    i2c_msg msg = {(uint8_t *)data, (uint32_t)length, I2C_MSG_WRITE | I2C_MSG_STOP};
    return map_result(i2c_transfer(self->i2c_device, &msg, 1, address));
}

int common_hal_busio_i2c_read(busio_i2c_obj_t *self, uint16_t address, uint8_t *data, size_t length) {
    // An empty read succeeds without touching the bus, so it says nothing about whether the device
    // is there. An empty write does go to the driver.
    if (length == 0) {
        return 0;
    }
    i2c_msg msg = {data, (uint32_t)length, I2C_MSG_READ | I2C_MSG_STOP};
    return map_result(i2c_transfer(self->i2c_device, &msg, 1, address));
}

int common_hal_busio_i2c_write_read(busio_i2c_obj_t *self, uint16_t address, const uint8_t *out_data,
                                    size_t out_length, uint8_t *in_data, size_t in_length) {
    // The write has no stop flag and the read begins with a repeated start, so the bus is not
    // released between them. Reading a register works this way: one byte out for its number, then
    // its contents in.
    i2c_msg msgs[2] = {{(uint8_t *)out_data, (uint32_t)out_length, I2C_MSG_WRITE},
                       {in_data, (uint32_t)in_length, I2C_MSG_READ | I2C_MSG_RESTART | I2C_MSG_STOP}};
    return map_result(i2c_transfer(self->i2c_device, msgs, 2, address));
}
