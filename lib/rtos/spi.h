// SPI controllers: a configuration (clock frequency and the operation word: mode, bit order,
// word size) and transfers of transmit and receive buffer sets, synchronous or completed
// through a poll signal. A controller applies a configuration it has not seen before; one it
// is given again (the same record) is taken as unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/device.h"
#include "lib/rtos/poll.h"

typedef uint32_t spi_operation_t;

#define SPI_OP_MODE_MASTER (0u)
#define SPI_OP_MODE_SLAVE (1u << 0)
#define SPI_MODE_CPOL (1u << 1) // the clock idles high
#define SPI_MODE_CPHA (1u << 2) // data is sampled on the second edge
#define SPI_MODE_LOOP (1u << 3) // the receiver hears the transmitter
#define SPI_TRANSFER_MSB (0u)
#define SPI_TRANSFER_LSB (1u << 4)
#define SPI_WORD_SIZE_SHIFT (5)
#define SPI_WORD_SIZE_MASK (0x3fu << SPI_WORD_SIZE_SHIFT)
#define SPI_WORD_SIZE_GET(operation) (((operation) & SPI_WORD_SIZE_MASK) >> SPI_WORD_SIZE_SHIFT)
#define SPI_WORD_SET(word_size) ((spi_operation_t)(word_size) << SPI_WORD_SIZE_SHIFT)

struct spi_config {
    uint32_t frequency; // Hz
    spi_operation_t operation;
    uint16_t slave;
};

// A buffer without memory sends the idle fill (transmit) or drops what comes (receive).
// Frames wider than 8 bits take two bytes each.
struct spi_buf {
    void *buf;
    size_t len;
};

struct spi_buf_set {
    const spi_buf *buffers;
    size_t count;
};

typedef void (*spi_callback_t)(const device *dev, int result, void *data);

struct spi_driver_api {
    // Starts a transfer and returns at once; done(dev, result, data) runs when it has ended,
    // possibly before this returns. The configuration and both buffer sets must stay valid
    // until then.
    int (*transceive_async)(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs,
                            const spi_buf_set *rx_bufs, spi_callback_t done, void *data);
    int (*release)(const device *dev, const spi_config *config);
};

// 0 or a negative error: -EINVAL (a bad configuration or buffers), -ENOTSUP (a mode the
// controller lacks), -EBUSY (a transfer is running), -ENODEV (not ready).
int spi_transceive(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs,
                   const spi_buf_set *rx_bufs);
int spi_write(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs);
int spi_read(const device *dev, const spi_config *config, const spi_buf_set *rx_bufs);
// Starts the transfer; the signal is raised with its result when it has ended. Everything
// passed must stay valid until then.
int spi_transceive_signal(const device *dev, const spi_config *config, const spi_buf_set *tx_bufs,
                          const spi_buf_set *rx_bufs, k_poll_signal *sig);
int spi_release(const device *dev, const spi_config *config);
