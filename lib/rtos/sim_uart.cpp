// The simulated UARTs: the receive FIFO and its interrupt, the transmitter's sink, counts.

#include "lib/rtos/sim_uart.h"

#include <pthread.h>

#include "lib/rtos/irq.h"
#include "lib/rtos/os_errno.h"

namespace {

// Moves bytes between the simulation's threads and the driver functions in sim_uart_api. Incoming
// bytes enter through sim_uart_receive, which raises rx_isr; that runs the registered callback,
// which can drain the FIFO through fifo_read. Outgoing bytes go from poll_out straight to the
// sink, with no buffer between. One mutex guards the state of both UARTs, and it is released
// before an interrupt is raised or a callback or sink runs, because those may call functions here
// that take it again.
struct uart_t {
    uint8_t fifo[SIM_UART_FIFO_SIZE];
    size_t head, count;
    bool rx_enabled;
    bool callbacks_refused;
    uart_irq_callback_user_data_t callback;
    void *user_data;
    sim_uart_sink_t sink;
    void *sink_arg;
    sim_uart_counts_t counts;
};

pthread_mutex_t uart_mutex = PTHREAD_MUTEX_INITIALIZER;
uart_t uarts[SIM_UART_COUNT];

uart_t *uart_of(const device *dev) { return (uart_t *)dev->data; }

// Interrupt context.
void rx_isr(void *arg) {
    const device *dev = (const device *)arg;
    uart_t *u = uart_of(dev);
    pthread_mutex_lock(&uart_mutex);
    // The enable state and callback are looked up when the interrupt runs, as irq_rx_disable may
    // have come after the raise. Callback and user_data are copied so that the call can be made
    // unlocked: reading the FIFO takes the mutex, which is not recursive.
    uart_irq_callback_user_data_t callback = u->rx_enabled ? u->callback : nullptr;
    void *user_data = u->user_data;
    pthread_mutex_unlock(&uart_mutex);
    if (callback != nullptr) {
        callback(dev, user_data);
    }
}

int poll_in(const device *dev, unsigned char *c) {
    uart_t *u = uart_of(dev);
    pthread_mutex_lock(&uart_mutex);
    int result = -1;
    if (u->count > 0) {
        *c = u->fifo[u->head];
        u->head = (u->head + 1) % SIM_UART_FIFO_SIZE;
        u->count--;
        result = 0;
    }
    pthread_mutex_unlock(&uart_mutex);
    return result;
}

void poll_out(const device *dev, unsigned char c) {
    uart_t *u = uart_of(dev);
    pthread_mutex_lock(&uart_mutex);
    u->counts.sent++;
    sim_uart_sink_t sink = u->sink;
    void *arg = u->sink_arg;
    // A byte without a sink counts in both sent and dropped, so sent covers every byte the board
    // wrote.
    if (sink == nullptr) {
        u->counts.dropped++;
    }
    pthread_mutex_unlock(&uart_mutex);
    if (sink != nullptr) {
        sink(arg, dev, c);
    }
}

int fifo_read(const device *dev, uint8_t *rx, int size) {
    int n = 0;
    // The lock is taken for each byte, so bytes that arrive during the loop are read too and the
    // total can exceed the FIFO's 16. A size of 0 or less returns 0.
    while (n < size && poll_in(dev, &rx[n]) == 0) {
        n++;
    }
    return n;
}

void irq_rx_enable(const device *dev) {
    uart_t *u = uart_of(dev);
    pthread_mutex_lock(&uart_mutex);
    u->rx_enabled = true;
    // Bytes that arrived while the interrupt was off raised nothing. Without this check they would
    // sit in the FIFO until the next arrival.
    bool waiting = u->count > 0;
    pthread_mutex_unlock(&uart_mutex);
    if (waiting) {
        sim_isr_raise(rx_isr, (void *)dev);
    }
}

void irq_rx_disable(const device *dev) {
    pthread_mutex_lock(&uart_mutex);
    uart_of(dev)->rx_enabled = false;
    pthread_mutex_unlock(&uart_mutex);
}

int irq_rx_ready(const device *dev) {
    pthread_mutex_lock(&uart_mutex);
    int ready = uart_of(dev)->count > 0;
    pthread_mutex_unlock(&uart_mutex);
    return ready;
}

int irq_update(const device *) { return 1; }

int irq_callback_set(const device *dev, uart_irq_callback_user_data_t cb, void *user_data) {
    uart_t *u = uart_of(dev);
    pthread_mutex_lock(&uart_mutex);
    // A refusal leaves the earlier callback in place. Callback and user_data change under one
    // lock, so rx_isr never sees a new callback with old data.
    int result = u->callbacks_refused ? -OS_ENOSYS : 0;
    if (result == 0) {
        u->callback = cb;
        u->user_data = user_data;
    }
    pthread_mutex_unlock(&uart_mutex);
    return result;
}

const uart_driver_api sim_uart_api = {poll_in,      poll_out,     fifo_read,  irq_rx_enable,
                                      irq_rx_disable, irq_rx_ready, irq_update, irq_callback_set};

} // namespace

DEVICE_DEFINE(flexcomm2_lpuart2, "flexcomm2_lpuart2", nullptr, &uarts[0], nullptr, &sim_uart_api);
DEVICE_DEFINE(flexcomm4_lpuart4, "flexcomm4_lpuart4", nullptr, &uarts[1], nullptr, &sim_uart_api);

namespace {
const device *const uart_devices[SIM_UART_COUNT] = {&flexcomm2_lpuart2, &flexcomm4_lpuart4};
} // namespace

const device *sim_uart_device(int index) { return index >= 0 && index < SIM_UART_COUNT ? uart_devices[index] : nullptr; }

int sim_uart_index(const device *dev) {
    for (int i = 0; i < SIM_UART_COUNT; i++) {
        if (dev == uart_devices[i]) {
            return i;
        }
    }
    return -1;
}

size_t sim_uart_receive(const device *dev, const uint8_t *bytes, size_t length) {
    uart_t *u = uart_of(dev);
    pthread_mutex_lock(&uart_mutex);
    size_t taken = 0;
    while (taken < length && u->count < SIM_UART_FIFO_SIZE) {
        // Writes behind the last waiting byte and wraps: with head 14 and 3 bytes waiting, the
        // slot is 17 % 16 = 1.
        u->fifo[(u->head + u->count) % SIM_UART_FIFO_SIZE] = bytes[taken++];
        u->count++;
    }
    u->counts.received += taken;
    // One interrupt covers the whole batch. Bytes that did not fit are not counted here; the
    // caller knows them as length minus the result and reports them through
    // sim_uart_count_overrun.
    bool raise = taken > 0 && u->rx_enabled;
    pthread_mutex_unlock(&uart_mutex);
    if (raise) {
        sim_isr_raise(rx_isr, (void *)dev);
    }
    return taken;
}

void sim_uart_set_sink(const device *dev, sim_uart_sink_t sink, void *arg) {
    pthread_mutex_lock(&uart_mutex);
    uart_of(dev)->sink = sink;
    uart_of(dev)->sink_arg = arg;
    pthread_mutex_unlock(&uart_mutex);
}

bool sim_uart_connected(const device *dev) {
    pthread_mutex_lock(&uart_mutex);
    bool connected = uart_of(dev)->sink != nullptr;
    pthread_mutex_unlock(&uart_mutex);
    return connected;
}

void sim_uart_counts(const device *dev, sim_uart_counts_t *counts) {
    pthread_mutex_lock(&uart_mutex);
    *counts = uart_of(dev)->counts;
    pthread_mutex_unlock(&uart_mutex);
}

// For a byte that a sink was given but could not deliver. It leaves sent alone, since poll_out
// counted the byte before calling the sink.
void sim_uart_count_dropped(const device *dev) {
    pthread_mutex_lock(&uart_mutex);
    uart_of(dev)->counts.dropped++;
    pthread_mutex_unlock(&uart_mutex);
}

void sim_uart_count_overrun(const device *dev, size_t bytes) {
    pthread_mutex_lock(&uart_mutex);
    uart_of(dev)->counts.overrun += bytes;
    pthread_mutex_unlock(&uart_mutex);
}

void sim_uart_set_interrupt_support(const device *dev, bool supported) {
    pthread_mutex_lock(&uart_mutex);
    uart_of(dev)->callbacks_refused = !supported;
    pthread_mutex_unlock(&uart_mutex);
}

void sim_uart_reset(void) {
    pthread_mutex_lock(&uart_mutex);
    for (uart_t &u : uarts) {
        // This also clears rx_enabled and callbacks_refused, so callbacks are accepted again but
        // reception stays silent until irq_rx_enable.
        u = uart_t{};
    }
    pthread_mutex_unlock(&uart_mutex);
}
