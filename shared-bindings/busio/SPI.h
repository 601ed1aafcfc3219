// busio.SPI: SPI buses given by the board (the display and SD-card modules receive one), and
// the operations other modules use on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/zephyr/common-hal/busio/SPI.h"
#include "shared-bindings/microcontroller/Pin.h"

extern const kt_obj_type_t busio_spi_type;

// A busio.SPI, else TypeError naming arg_name.
kt_obj_t validate_obj_is_spi_bus(kt_obj_t obj, qstr arg_name);

busio_spi_obj_t *common_hal_busio_spi_construct_from_device(busio_spi_obj_t *self, const device *dev);
// Buses cannot be made from pins on this board: raises NotImplementedError.
[[noreturn]] void common_hal_busio_spi_construct(busio_spi_obj_t *self, const mcu_pin_obj_t *clock,
                                                 const mcu_pin_obj_t *mosi, const mcu_pin_obj_t *miso,
                                                 bool half_duplex);
void common_hal_busio_spi_deinit(busio_spi_obj_t *self);
void common_hal_busio_spi_mark_deinit(busio_spi_obj_t *self);
void common_hal_busio_spi_never_reset(busio_spi_obj_t *self);
bool common_hal_busio_spi_deinited(busio_spi_obj_t *self);

// Always true: a change goes into the configuration slot not in use, which becomes active.
bool common_hal_busio_spi_configure(busio_spi_obj_t *self, uint32_t baudrate, uint8_t polarity, uint8_t phase,
                                    uint8_t bits);
bool common_hal_busio_spi_try_lock(busio_spi_obj_t *self);
bool common_hal_busio_spi_has_lock(busio_spi_obj_t *self);
void common_hal_busio_spi_unlock(busio_spi_obj_t *self);
// Tries until the lock is had, the time is up or a keyboard interrupt is pending.
bool common_hal_busio_spi_wait_for_lock(busio_spi_obj_t *self, uint32_t timeout_ms);

// Each waits for the transfer with background work running; false when it failed.
bool common_hal_busio_spi_write(busio_spi_obj_t *self, const uint8_t *data, size_t length);
bool common_hal_busio_spi_read(busio_spi_obj_t *self, uint8_t *data, size_t length, uint8_t write_value);
bool common_hal_busio_spi_transfer(busio_spi_obj_t *self, const uint8_t *out_data, uint8_t *in_data,
                                   size_t length);
uint32_t common_hal_busio_spi_get_frequency(busio_spi_obj_t *self);
