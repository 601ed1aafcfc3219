// The UART engine: received bytes queued from interrupt context with the interrupt character
// watched, reads that wait for each byte, polled writes, and timeouts in the operating
// system's ticks computed in single precision as the board's FPU does.

#include "shared-bindings/busio/UART.h"

#include <cmath>

#include "lib/rtos/log.h"
#include "lib/rtos/uart.h"
#include "py/objexcept.h"
#include "py/runtime.h"
#include "supervisor/port_serial.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick.h"

LOG_MODULE_REGISTER(busio_uart);

namespace {

// A wait for a byte is cut into slices so that a keyboard interrupt ends it.
constexpr k_ticks_t wait_slice_ticks = 100;

// Emptying the queue also ends a pause: otherwise a port paused by a full queue would never
// hear another byte, since no read could take one.
void empty_queue(busio_uart_obj_t *self) {
    k_msgq_purge(&self->msgq);
    self->rx_paused.store(false, std::memory_order_relaxed);
}

// Interrupt context.
void serial_cb(const device *dev, void *user_data) {
    busio_uart_obj_t *self = (busio_uart_obj_t *)user_data;
    uart_irq_update(dev);
    if (!uart_irq_rx_ready(dev)) {
        return;
    }
    uint8_t c;
    while (uart_fifo_read(dev, &c, 1) == 1) {
        if ((int)c == port_serial_interrupt_char()) {
            empty_queue(self);
            kt_sched_keyboard_interrupt();
        } else if (!self->rx_paused.load(std::memory_order_relaxed) &&
                   k_msgq_put(&self->msgq, &c, K_NO_WAIT) != 0) {
            self->rx_paused.store(true, std::memory_order_relaxed);
        }
    }
}

bool take_byte(busio_uart_obj_t *self, uint8_t *out) {
    k_timepoint_t deadline = sys_timepoint_calc(self->timeout);
    for (;;) {
        k_timeout_t left = sys_timepoint_timeout(deadline);
        k_timeout_t slice = left.ticks < 0 || left.ticks > wait_slice_ticks ? K_TICKS(wait_slice_ticks) : left;
        if (k_msgq_get(&self->msgq, out, slice) == 0) {
            return true;
        }
        if (sys_timepoint_expired(deadline) || kt_hal_is_interrupted()) {
            return false;
        }
        background_callback_run_all();
    }
}

} // namespace

busio_uart_obj_t *common_hal_busio_uart_construct_from_device(busio_uart_obj_t *self, const device *dev,
                                                             uint16_t receive_buffer_size, uint8_t *receive_buffer) {
    self->base.type = &busio_uart_type;
    self->uart_device = dev;
    int result = uart_irq_callback_user_data_set(dev, serial_cb, self);
    if (result != 0) {
        LOG_ERR("Failed to set UART IRQ callback: %d", result);
    }
    k_msgq_init(&self->msgq, (char *)receive_buffer, 1, receive_buffer_size);
    self->timeout = K_FOREVER;
    self->write_timeout = K_FOREVER;
    self->rx_paused.store(false, std::memory_order_relaxed);
    uart_irq_rx_enable(dev);
    return self;
}

bool common_hal_busio_uart_deinited(busio_uart_obj_t *self) { return !device_is_ready(self->uart_device); }

size_t common_hal_busio_uart_read(busio_uart_obj_t *self, uint8_t *data, size_t length) {
    size_t count = 0;
    while (count < length && take_byte(self, &data[count])) {
        count++;
    }
    if (count > 0) {
        self->rx_paused.store(false, std::memory_order_relaxed);
    }
    return count;
}

size_t common_hal_busio_uart_write(busio_uart_obj_t *self, const uint8_t *data, size_t length) {
    for (size_t i = 0; i < length; i++) {
        uart_poll_out(self->uart_device, data[i]);
    }
    return length;
}

uint32_t common_hal_busio_uart_rx_characters_available(busio_uart_obj_t *self) {
    return k_msgq_num_used_get(&self->msgq);
}

void common_hal_busio_uart_clear_rx_buffer(busio_uart_obj_t *self) { empty_queue(self); }

namespace {

kt_float_t seconds_from_timeout(k_timeout_t timeout) {
    if (K_TIMEOUT_EQ(timeout, K_FOREVER)) {
        return -1.0f;
    }
    return (float)timeout.ticks * 100.0f / 1000000.0f;
}

// A value as a Python float holds it (the object word keeps fewer mantissa bits).
kt_float_t as_object_float(kt_float_t value) { return kt_obj_float_get(kt_obj_new_float(value)); }

// Seconds to ticks of 100 us, rounded up, in single precision. The Python float of 0.05 lies
// a little above 0.05, which the product carries over the tick: one tick less is taken when it
// reads back as the same Python float, so a timeout reads back as it was set.
k_timeout_t timeout_from_seconds(kt_float_t seconds) {
    if (seconds < 0) {
        return K_FOREVER;
    }
    float ticks = ceilf(seconds * 1000000.0f / 100.0f);
    if (ticks >= 9.2e18f) {
        return K_TICKS(INT64_MAX);
    }
    k_ticks_t whole = (k_ticks_t)ticks;
    if (whole > 0 && as_object_float(seconds_from_timeout(K_TICKS(whole - 1))) >= as_object_float(seconds)) {
        whole--;
    }
    return K_TICKS(whole);
}

} // namespace

kt_float_t common_hal_busio_uart_get_timeout(busio_uart_obj_t *self) { return seconds_from_timeout(self->timeout); }

void common_hal_busio_uart_set_timeout(busio_uart_obj_t *self, kt_float_t timeout) {
    self->timeout = timeout_from_seconds(timeout);
}

kt_float_t common_hal_busio_uart_get_write_timeout(busio_uart_obj_t *self) {
    return seconds_from_timeout(self->write_timeout);
}

void common_hal_busio_uart_set_write_timeout(busio_uart_obj_t *self, kt_float_t write_timeout) {
    self->write_timeout = timeout_from_seconds(write_timeout);
}
