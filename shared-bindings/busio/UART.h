// busio.UART: the UART engine's type. It offers Python nothing itself; the USB serial objects
// are UARTs bound to the CDC-ACM devices, and UART_stream.h gives the stream methods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/zephyr/common-hal/busio/UART.h"

extern const kt_obj_type_t busio_uart_type;

// Binds the object to the device with a receive queue of size one-byte entries over buffer.
busio_uart_obj_t *common_hal_busio_uart_construct_from_device(busio_uart_obj_t *self, const device *dev,
                                                             uint16_t receive_buffer_size, uint8_t *receive_buffer);
// True when the device is not ready.
bool common_hal_busio_uart_deinited(busio_uart_obj_t *self);
// Waits up to the timeout for each byte; returns how many arrived (0 when none). A keyboard
// interrupt ends the wait.
size_t common_hal_busio_uart_read(busio_uart_obj_t *self, uint8_t *data, size_t length);
size_t common_hal_busio_uart_write(busio_uart_obj_t *self, const uint8_t *data, size_t length);
uint32_t common_hal_busio_uart_rx_characters_available(busio_uart_obj_t *self);
void common_hal_busio_uart_clear_rx_buffer(busio_uart_obj_t *self);
// Seconds; negative means forever.
kt_float_t common_hal_busio_uart_get_timeout(busio_uart_obj_t *self);
void common_hal_busio_uart_set_timeout(busio_uart_obj_t *self, kt_float_t timeout);
kt_float_t common_hal_busio_uart_get_write_timeout(busio_uart_obj_t *self);
void common_hal_busio_uart_set_write_timeout(busio_uart_obj_t *self, kt_float_t write_timeout);
