// The UART API over the drivers.

#include "lib/rtos/uart.h"

#include "lib/rtos/os_errno.h"

namespace {
// Dispatches each UART call through the function table in the device's api field, adding no state
// or locking of its own.
const uart_driver_api *api_of(const device *dev) { return (const uart_driver_api *)dev->api; }
} // namespace

int uart_irq_callback_user_data_set(const device *dev, uart_irq_callback_user_data_t cb, void *user_data) {
    // An empty slot marks a driver without interrupt callbacks. A driver that fills it can still
    // refuse with the same error, as the simulated one does when callbacks_refused is set.
    if (api_of(dev)->irq_callback_set == nullptr) {
        return -OS_ENOSYS;
    }
    return api_of(dev)->irq_callback_set(dev, cb, user_data);
}

void uart_irq_rx_enable(const device *dev) { api_of(dev)->irq_rx_enable(dev); }
void uart_irq_rx_disable(const device *dev) { api_of(dev)->irq_rx_disable(dev); }
int uart_irq_update(const device *dev) { return api_of(dev)->irq_update(dev); }
int uart_irq_rx_ready(const device *dev) { return api_of(dev)->irq_rx_ready(dev); }
int uart_fifo_read(const device *dev, uint8_t *rx, int size) { return api_of(dev)->fifo_read(dev, rx, size); }
void uart_poll_out(const device *dev, unsigned char c) { api_of(dev)->poll_out(dev, c); }
int uart_poll_in(const device *dev, unsigned char *c) { return api_of(dev)->poll_in(dev, c); }
