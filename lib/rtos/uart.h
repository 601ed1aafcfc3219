// UARTs: polled output, and interrupt-driven input through a callback that reads the
// receive FIFO in interrupt context.
#pragma once

#include <cstdint>

#include "lib/rtos/device.h"

typedef void (*uart_irq_callback_user_data_t)(const device *dev, void *user_data);

struct uart_driver_api {
    int (*poll_in)(const device *dev, unsigned char *c); // 0, or -1 when nothing is there
    void (*poll_out)(const device *dev, unsigned char c);
    int (*fifo_read)(const device *dev, uint8_t *rx, int size);
    void (*irq_rx_enable)(const device *dev);
    void (*irq_rx_disable)(const device *dev);
    int (*irq_rx_ready)(const device *dev);
    int (*irq_update)(const device *dev);
    // -ENOSYS when the driver takes no interrupt callback.
    int (*irq_callback_set)(const device *dev, uart_irq_callback_user_data_t cb, void *user_data);
};

// 0, or -ENOSYS when the driver has no interrupt support.
int uart_irq_callback_user_data_set(const device *dev, uart_irq_callback_user_data_t cb, void *user_data);
void uart_irq_rx_enable(const device *dev);
void uart_irq_rx_disable(const device *dev);
// Within the callback: brings the interrupt state up to date (1), then whether received bytes
// wait in the FIFO.
int uart_irq_update(const device *dev);
int uart_irq_rx_ready(const device *dev);
// Takes up to size bytes from the receive FIFO; returns how many.
int uart_fifo_read(const device *dev, uint8_t *rx, int size);
// Returns once the transmitter has taken the byte.
void uart_poll_out(const device *dev, unsigned char c);
int uart_poll_in(const device *dev, unsigned char *c);
