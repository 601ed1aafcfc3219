// SPI buses on the operating system's SPI driver: the lock, the two configuration slots, and
// transfers started asynchronously and awaited with background work running.

#include "shared-bindings/busio/SPI.h"

#include <cstring>

#include "lib/rtos/os_errno.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "py/gc.h"
#include "py/objexcept.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick.h"

namespace {

constexpr uint32_t default_frequency = 100000;

spi_operation_t operation_word(uint8_t polarity, uint8_t phase, uint8_t bits) {
    return SPI_WORD_SET(bits) | (polarity ? SPI_MODE_CPOL : 0) | (phase ? SPI_MODE_CPHA : 0);
}

// Waits for the signal with background work running. An interrupt gives up the transfer, but
// only once the driver has finished with its buffers: the caller's memory is not ours to hand
// back while the controller still writes into it.
bool await_transfer(busio_spi_obj_t *self) {
    k_poll_event event;
    bool interrupted = false;
    for (;;) {
        unsigned int signaled = 0;
        int result = 0;
        k_poll_signal_check(&self->signal, &signaled, &result);
        if (signaled) {
            return result == 0 && !interrupted;
        }
        interrupted = interrupted || kt_hal_is_interrupted();
        if (!interrupted) {
            background_callback_run_all();
        }
        // Rests on the signal a little instead of spinning; completion ends the rest at once.
        k_poll_event_init(&event, K_POLL_TYPE_SIGNAL, K_POLL_MODE_NOTIFY_ONLY, &self->signal);
        k_poll(&event, 1, K_MSEC(1));
    }
}

bool transfer(busio_spi_obj_t *self, const spi_buf_set *tx, const spi_buf_set *rx) {
    k_poll_signal_reset(&self->signal);
    if (spi_transceive_signal(self->spi_device, &self->config[self->active_config], tx, rx, &self->signal) != 0) {
        return false;
    }
    return await_transfer(self);
}

} // namespace

busio_spi_obj_t *common_hal_busio_spi_construct_from_device(busio_spi_obj_t *self, const device *dev) {
    self->base.type = &busio_spi_type;
    self->spi_device = dev;
    k_mutex_init(&self->mutex);
    self->has_lock = false;
    for (spi_config &config : self->config) {
        config = spi_config{default_frequency, operation_word(0, 0, 8), 0};
    }
    self->active_config = 0;
    k_poll_signal_init(&self->signal);
    return self;
}

void common_hal_busio_spi_construct(busio_spi_obj_t *self, const mcu_pin_obj_t *clock, const mcu_pin_obj_t *mosi,
                                    const mcu_pin_obj_t *miso, bool half_duplex) {
    (void)self;
    (void)clock;
    (void)mosi;
    (void)miso;
    (void)half_duplex;
    kt_raise_NotImplementedError_varg(KT_ERROR_TEXT("%q cannot be made from pins on this board"), (qstr)KT_QSTR_SPI);
}

void common_hal_busio_spi_deinit(busio_spi_obj_t *self) { (void)self; }
void common_hal_busio_spi_mark_deinit(busio_spi_obj_t *self) { (void)self; }
void common_hal_busio_spi_never_reset(busio_spi_obj_t *self) { (void)self; }
bool common_hal_busio_spi_deinited(busio_spi_obj_t *self) {
    (void)self;
    return false;
}

bool common_hal_busio_spi_configure(busio_spi_obj_t *self, uint32_t baudrate, uint8_t polarity, uint8_t phase,
                                    uint8_t bits) {
    spi_operation_t operation = operation_word(polarity, phase, bits);
    const spi_config &active = self->config[self->active_config];
    if (active.frequency == baudrate && active.operation == operation) {
        return true;
    }
    uint8_t other = self->active_config ^ 1;
    self->config[other].frequency = baudrate;
    self->config[other].operation = operation;
    self->active_config = other;
    return true;
}

bool common_hal_busio_spi_try_lock(busio_spi_obj_t *self) {
    self->has_lock = k_mutex_lock(&self->mutex, K_NO_WAIT) == 0;
    return self->has_lock;
}

bool common_hal_busio_spi_has_lock(busio_spi_obj_t *self) { return self->has_lock; }

void common_hal_busio_spi_unlock(busio_spi_obj_t *self) {
    self->has_lock = false;
    k_mutex_unlock(&self->mutex);
}

bool common_hal_busio_spi_wait_for_lock(busio_spi_obj_t *self, uint32_t timeout_ms) {
    uint64_t deadline = supervisor_ticks_ms64() + timeout_ms;
    for (;;) {
        if (supervisor_ticks_ms64() >= deadline || kt_hal_is_interrupted()) {
            return false;
        }
        if (common_hal_busio_spi_try_lock(self)) {
            return true;
        }
        background_callback_run_all();
    }
}

bool common_hal_busio_spi_write(busio_spi_obj_t *self, const uint8_t *data, size_t length) {
    if (length == 0) {
        return true;
    }
    spi_buf buffer = {(void *)data, length};
    spi_buf_set tx = {&buffer, 1};
    return transfer(self, &tx, nullptr);
}

bool common_hal_busio_spi_read(busio_spi_obj_t *self, uint8_t *data, size_t length, uint8_t write_value) {
    if (length == 0) {
        return true;
    }
    spi_buf rx_buffer = {data, length};
    spi_buf_set rx = {&rx_buffer, 1};
    if (write_value == 0) {
        return transfer(self, nullptr, &rx); // the driver's idle fill is zero
    }
    // The filled buffer comes from the interpreter's heap when there is one, and goes back as
    // soon as the driver is done with it.
    bool on_heap = gc_alloc_possible();
    uint8_t *fill = on_heap ? (uint8_t *)gc_alloc(length, 0) : (uint8_t *)port_malloc(length, true);
    if (fill == nullptr) {
        return false;
    }
    memset(fill, write_value, length);
    spi_buf tx_buffer = {fill, length};
    spi_buf_set tx = {&tx_buffer, 1};
    bool ok = transfer(self, &tx, &rx);
    if (on_heap) {
        gc_free(fill);
    } else {
        port_free(fill);
    }
    return ok;
}

bool common_hal_busio_spi_transfer(busio_spi_obj_t *self, const uint8_t *out_data, uint8_t *in_data,
                                   size_t length) {
    if (length == 0) {
        return true;
    }
    spi_buf tx_buffer = {(void *)out_data, length};
    spi_buf rx_buffer = {in_data, length};
    spi_buf_set tx = {&tx_buffer, 1};
    spi_buf_set rx = {&rx_buffer, 1};
    return transfer(self, &tx, &rx);
}

uint32_t common_hal_busio_spi_get_frequency(busio_spi_obj_t *self) {
    return self->config[self->active_config].frequency;
}
