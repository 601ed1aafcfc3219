// The board's console device: a 128-byte receive queue filled by the receive interrupt, which
// also watches for the interrupt character, and the output to the host.

#include "supervisor/port_serial.h"

#include <atomic>

#include "lib/rtos/kernel.h"
#include "ports/zephyr/sim/board_sim.h"
#include "ports/zephyr/sim/console_host.h"
#include "ports/zephyr/sim/supervisor_sim.h"
#include "py/runtime.h"
#include "supervisor/port.h"

namespace {

K_MSGQ_DEFINE(receive_queue, 1, 128, 1);
std::atomic<int> interrupt_char{-1};
std::atomic<bool> console_exists{false};

struct receive_batch_t {
    const uint8_t *bytes;
    size_t length;
    size_t taken;
};

// Interrupt context. The interrupt character throws away what is queued: the program is
// being stopped, and typed-ahead input belongs to it.
void receive_isr(void *arg) {
    receive_batch_t *batch = (receive_batch_t *)arg;
    int armed = interrupt_char.load(std::memory_order_relaxed);
    for (; batch->taken < batch->length; batch->taken++) {
        uint8_t c = batch->bytes[batch->taken];
        if ((int)c == armed) {
            k_msgq_purge(&receive_queue);
            kt_sched_keyboard_interrupt();
        } else if (k_msgq_put(&receive_queue, &c, K_NO_WAIT) != 0) {
            break;
        }
    }
    // A key press must end an idle wait at once, not at the wait's next timeout.
    port_wake_main_task();
}

} // namespace

size_t sim_console_board_receive(const uint8_t *bytes, size_t length) {
    if (!console_exists.load()) {
        return 0; // no USB console yet: the host's terminal holds on to what was typed
    }
    receive_batch_t batch = {bytes, length, 0};
    sim_isr_run(receive_isr, &batch);
    return batch.taken;
}

int sim_console_board_interrupt_char(void) { return port_serial_interrupt_char(); }

int port_serial_interrupt_char(void) { return interrupt_char.load(std::memory_order_relaxed); }

void port_serial_init(void) { console_exists.store(true); }

bool port_serial_exists(void) { return console_exists.load(std::memory_order_relaxed); }

uint32_t port_serial_bytes_available(void) {
    return port_serial_exists() ? k_msgq_num_used_get(&receive_queue) : 0;
}

int port_serial_read(void) {
    uint8_t c;
    return k_msgq_get(&receive_queue, &c, K_NO_WAIT) == 0 ? c : -1;
}

void port_serial_write(const char *text, size_t length) {
    if (port_serial_exists()) {
        sim_console_write(text, length);
    }
}

namespace {

// A character that was queued while nothing ran (between two runs of a program that reloads
// at once) interrupts the run that arms it, as if it had arrived now.
void arm_with_queued(void *arg) {
    int c = *(int *)arg;
    interrupt_char.store(c, std::memory_order_relaxed);
    uint8_t queued[128];
    uint32_t n = 0;
    bool found = false;
    while (n < sizeof queued && k_msgq_get(&receive_queue, &queued[n], K_NO_WAIT) == 0) {
        found = found || queued[n] == c;
        n++;
    }
    for (uint32_t i = 0; !found && i < n; i++) {
        k_msgq_put(&receive_queue, &queued[i], K_NO_WAIT);
    }
    if (found) {
        kt_sched_keyboard_interrupt();
    }
}

} // namespace

void port_serial_set_interrupt_char(int c) {
    if (c < 0) {
        interrupt_char.store(c, std::memory_order_relaxed);
        return;
    }
    sim_isr_run(arm_with_queued, &c);
}

bool port_serial_input_ended(void) { return port_serial_exists() && sim_console_input_ended(); }

// Input from a pipe or file has ended: the run's status tells a script how the program ended.
void port_power_off(void) { sim_board_power_off(sim_program_exit_status()); }
