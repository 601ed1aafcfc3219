// The record of a UART on this port (also behind the USB serial ports): an operating-system
// UART or CDC-ACM device, the queue its receive interrupt fills, and the timeouts.
#pragma once

#include <atomic>

#include "lib/rtos/device.h"
#include "lib/rtos/msgq.h"
#include "lib/rtos/timeout.h"
#include "py/obj.h"

struct busio_uart_obj_t {
    kt_obj_base_t base;
    const device *uart_device;
    k_msgq msgq; // one byte per message, over the buffer handed in at construction
    k_timeout_t timeout;       // per byte of a read; forever at first
    k_timeout_t write_timeout; // kept and reported only
    // Set when a byte found the queue full; received bytes are then dropped until a read
    // takes one. Shared with the receive interrupt.
    std::atomic<bool> rx_paused;
};
