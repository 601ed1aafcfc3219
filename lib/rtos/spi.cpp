// The SPI API over the controller drivers: the blocking forms wait for the asynchronous one.

#include "lib/rtos/spi.h"

#include "lib/rtos/os_errno.h"

namespace {

// Forwards SPI calls to the controller's function table and builds the blocking transfers from the
// asynchronous one. spi_write and spi_read are spi_transceive with one buffer set null, which
// starts the transfer through spi_transceive_signal and sleeps until raise_signal delivers the
// driver's result.
const spi_driver_api *api_of(const device *dev) { return (const spi_driver_api *)dev->api; }

void raise_signal(const device *, int result, void *data) { k_poll_signal_raise((k_poll_signal *)data, result); }

} // namespace

int spi_transceive_signal(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs,
                          const spi_buf_set *rx_bufs, k_poll_signal *sig) {
    if (!device_is_ready(dev)) {
        return -OS_ENODEV;
    }
    return api_of(dev)->transceive_async(dev, config, tx_bufs, rx_bufs, raise_signal, sig);
}

int spi_transceive(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs,
                   const spi_buf_set *rx_bufs) {
    k_poll_signal sig;
    k_poll_signal_init(&sig);
    int result = spi_transceive_signal(dev, config, tx_bufs, rx_bufs, &sig);
    // A transfer that failed to start is not waited for, as its signal might never be raised.
    if (result != 0) {
        return result;
    }
    k_poll_event event;
    k_poll_event_init(&event, K_POLL_TYPE_SIGNAL, K_POLL_MODE_NOTIFY_ONLY, &sig);
    // The wait has no time limit because the driver holds a pointer to sig, which lives in this
    // stack frame; returning early would leave that pointer dangling.
    k_poll(&event, 1, K_FOREVER);
    unsigned int signaled;
    k_poll_signal_check(&sig, &signaled, &result);
    return result;
}

int spi_write(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs) {
    return spi_transceive(dev, config, tx_bufs, nullptr);
}

int spi_read(const device *dev, const spi_config *config, const spi_buf_set *rx_bufs) {
    return spi_transceive(dev, config, nullptr, rx_bufs);
}

int spi_release(const device *dev, const spi_config *config) {
    if (!device_is_ready(dev)) {
        return -OS_ENODEV;
    }
    return api_of(dev)->release(dev, config);
}
