// The GPIO port driver of the simulated board: six port devices over the pin bank, whose
// pending interrupt conditions reach the registered callbacks in interrupt context.

#include "lib/rtos/gpio.h"
#include "lib/rtos/irq.h"
#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_pins_private.h"

namespace {

// common has to stay the first member, because the GPIO API reads the device's data pointer as a
// gpio_driver_data.
struct port_data_t {
    gpio_driver_data common;
    int index;
    // Changed with interrupts masked, so never while a handler walks it.
    gpio_callback *callbacks;
};

int index_of(const device *port) { return ((const port_data_t *)port->data)->index; }

int pin_configure(const device *port, gpio_pin_t pin, gpio_flags_t flags) {
    // The bank numbers its pins across all ports, 32 to each. Pin 5 of port 2 is 2 * 32 + 5 = 69.
    return sim_bank_configure(index_of(port) * 32 + pin, flags);
}

int port_get_raw(const device *port, gpio_port_value_t *value) {
    *value = sim_bank_port_read(index_of(port));
    return 0;
}

int port_set_bits_raw(const device *port, gpio_port_pins_t pins) {
    // The three masks are the pins to set, to clear and to toggle, in that order.
    sim_bank_port_write(index_of(port), pins, 0, 0);
    return 0;
}

int port_clear_bits_raw(const device *port, gpio_port_pins_t pins) {
    sim_bank_port_write(index_of(port), 0, pins, 0);
    return 0;
}

int port_toggle_bits(const device *port, gpio_port_pins_t pins) {
    sim_bank_port_write(index_of(port), 0, 0, pins);
    return 0;
}

int pin_get_config(const device *port, gpio_pin_t pin, gpio_flags_t *flags) {
    sim_pin_info_t info;
    sim_pin_info(index_of(port) * 32 + pin, &info);
    *flags = info.flags;
    // An output also reports its latch, which is the value it was told to drive, separately from
    // the level on the pin. Inputs get neither bit.
    if (info.flags & GPIO_OUTPUT) {
        *flags |= info.latch ? GPIO_OUTPUT_INIT_HIGH : GPIO_OUTPUT_INIT_LOW;
    }
    return 0;
}

int pin_interrupt_configure(const device *port, gpio_pin_t pin, gpio_flags_t flags) {
    return sim_bank_interrupt_configure(index_of(port) * 32 + pin, flags);
}

// Adding a callback that is already on the port moves it to the front, so the list never holds it
// twice. Removing one that is not there gives -EINVAL.
int manage_callback(const device *port, gpio_callback *cb, bool add) {
    if (!sim_bank_callbacks_supported(index_of(port))) {
        return -OS_ENOSYS;
    }
    port_data_t *data = (port_data_t *)port->data;
    unsigned key = irq_lock();
    // Walks the links themselves and not the records, so the first entry can be unhooked in the
    // same way as one in the middle.
    gpio_callback **at = &data->callbacks;
    while (*at != nullptr && *at != cb) {
        at = &(*at)->next;
    }
    int result = 0;
    if (*at == cb && cb != nullptr) {
        *at = cb->next; // taken off; an add puts it first again
    } else if (!add) {
        result = -OS_EINVAL;
    }
    if (add) {
        cb->next = data->callbacks;
        data->callbacks = cb;
    }
    irq_unlock(key);
    return result;
}

const gpio_driver_api sim_gpio_api = {pin_configure,  port_get_raw, port_set_bits_raw, port_clear_bits_raw,
                                      port_toggle_bits, pin_get_config,  pin_interrupt_configure, manage_callback};

// Each index must equal the entry's position here and in ports, since it selects the pins in the
// bank.
port_data_t port_data[GPIO_PORT_COUNT] = {
    {{0}, 0, nullptr}, {{0}, 1, nullptr}, {{0}, 2, nullptr}, {{0}, 3, nullptr}, {{0}, 4, nullptr}, {{0}, 5, nullptr},
};

} // namespace

DEVICE_DEFINE(gpio0, "gpio0", nullptr, &port_data[0], nullptr, &sim_gpio_api);
DEVICE_DEFINE(gpio1, "gpio1", nullptr, &port_data[1], nullptr, &sim_gpio_api);
DEVICE_DEFINE(gpio2, "gpio2", nullptr, &port_data[2], nullptr, &sim_gpio_api);
DEVICE_DEFINE(gpio3, "gpio3", nullptr, &port_data[3], nullptr, &sim_gpio_api);
DEVICE_DEFINE(gpio4, "gpio4", nullptr, &port_data[4], nullptr, &sim_gpio_api);
DEVICE_DEFINE(gpio5, "gpio5", nullptr, &port_data[5], nullptr, &sim_gpio_api);

namespace {

const device *const ports[GPIO_PORT_COUNT] = {&gpio0, &gpio1, &gpio2, &gpio3, &gpio4, &gpio5};

// Hands each callback only the raised pins in its own mask and skips it if there are none. The
// newest callback runs first. One added by a handler goes to the front, behind the walk, and so
// waits for the next interrupt.
void port_isr(void *arg) {
    const device *port = (const device *)arg;
    gpio_port_pins_t raised = sim_bank_take_pending(index_of(port));
    gpio_callback *cb = ((port_data_t *)port->data)->callbacks;
    while (cb != nullptr) {
        gpio_callback *next = cb->next; // a handler may take its own callback off
        if (cb->pin_mask & raised) {
            cb->handler(port, cb, cb->pin_mask & raised);
        }
        cb = next;
    }
}

} // namespace

const device *gpio_port_device(int index) {
    return index >= 0 && index < GPIO_PORT_COUNT ? ports[index] : nullptr;
}

// Raises the handler for one port, with the port device as its argument. port indexes the table
// directly and must be 0 to 5.
void gpio_sim_port_interrupt(int port) { sim_isr_raise(port_isr, (void *)ports[port]); }
