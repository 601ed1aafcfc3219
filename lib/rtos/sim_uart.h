// The simulated board's UARTs ("flexcomm2_lpuart2" and "flexcomm4_lpuart4"): a 16-byte
// receive FIFO that raises the receive interrupt, and a transmitter whose bytes go to a sink
// the simulation sets (dropped and counted without one).
//
// Host-only: the simulation's endpoints (a pseudo-terminal, pipes, a loopback) feed and drain
// them from their own threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/rtos/uart.h"

#define SIM_UART_COUNT 2
#define SIM_UART_FIFO_SIZE 16
const device *sim_uart_device(int index);
int sim_uart_index(const device *dev);

// Bytes from the far end: as many as the FIFO has room for (a packet of at most 16) enter it
// and raise the receive interrupt. Returns how many were taken.
size_t sim_uart_receive(const device *dev, const uint8_t *bytes, size_t length);

typedef void (*sim_uart_sink_t)(void *arg, const device *dev, uint8_t byte);
void sim_uart_set_sink(const device *dev, sim_uart_sink_t sink, void *arg);
// The simulation connects the far end (a sink is set).
bool sim_uart_connected(const device *dev);

struct sim_uart_counts_t {
    uint64_t sent;      // bytes the board transmitted
    uint64_t dropped;   // of those, bytes nobody took
    uint64_t received;  // bytes that entered the receive FIFO
    uint64_t overrun;   // bytes from the far end that found the FIFO full and were lost
};
void sim_uart_counts(const device *dev, sim_uart_counts_t *counts);
void sim_uart_count_dropped(const device *dev);
void sim_uart_count_overrun(const device *dev, size_t bytes);

// Simulation knob: the driver refuses interrupt callbacks (-ENOSYS).
void sim_uart_set_interrupt_support(const device *dev, bool supported);
// Every UART back to its state at power-up: empty FIFO, no callback, no sink, counts zero.
void sim_uart_reset(void);
