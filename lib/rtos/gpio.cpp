// The GPIO API over the port drivers: checks of the flags, active-low pins, single pins.

#include "lib/rtos/gpio.h"

#include "lib/rtos/os_errno.h"

namespace {

const gpio_driver_api *api_of(const device *port) { return (const gpio_driver_api *)port->api; }
// The cast holds only because a driver's data begins with gpio_driver_data; a driver that puts
// another field first would have it overwritten as the invert mask.
gpio_driver_data *data_of(const device *port) { return (gpio_driver_data *)port->data; }

} // namespace

int gpio_pin_configure(const device *port, gpio_pin_t pin, gpio_flags_t flags) {
    if (!device_is_ready(port)) {
        return -OS_ENODEV;
    }
    if (pin >= 32 || ((flags & GPIO_PULL_UP) && (flags & GPIO_PULL_DOWN))) {
        return -OS_EINVAL;
    }
    if ((flags & GPIO_SINGLE_ENDED) && !(flags & GPIO_LINE_OPEN_DRAIN)) {
        return -OS_ENOTSUP; // no open-source outputs on this chip
    }
    int result = api_of(port)->pin_configure(port, pin, flags);
    // The polarity is recorded only once the driver has accepted the flags, so a refused call
    // leaves the pin's old polarity in force. Configuring pin 3 as active low sets 0x8 in the
    // mask, and configuring it without the flag clears that bit again.
    if (result == 0) {
        gpio_driver_data *data = data_of(port);
        data->invert = (flags & GPIO_ACTIVE_LOW) ? data->invert | (1u << pin) : data->invert & ~(1u << pin);
    }
    return result;
}

int gpio_port_get_raw(const device *port, gpio_port_value_t *value) {
    return device_is_ready(port) ? api_of(port)->port_get_raw(port, value) : -OS_ENODEV;
}

int gpio_port_set_bits_raw(const device *port, gpio_port_pins_t pins) {
    return device_is_ready(port) ? api_of(port)->port_set_bits_raw(port, pins) : -OS_ENODEV;
}

int gpio_port_clear_bits_raw(const device *port, gpio_port_pins_t pins) {
    return device_is_ready(port) ? api_of(port)->port_clear_bits_raw(port, pins) : -OS_ENODEV;
}

// Needs no polarity: flipping the physical level flips the logical one as well.
int gpio_port_toggle_bits(const device *port, gpio_port_pins_t pins) {
    return device_is_ready(port) ? api_of(port)->port_toggle_bits(port, pins) : -OS_ENODEV;
}

int gpio_pin_get_raw(const device *port, gpio_pin_t pin) {
    gpio_port_value_t value = 0;
    // The range is checked before the port is read, as the shift below is only defined for pins 0
    // to 31.
    int result = pin < 32 ? gpio_port_get_raw(port, &value) : -OS_EINVAL;
    return result < 0 ? result : (int)((value >> pin) & 1);
}

int gpio_pin_set_raw(const device *port, gpio_pin_t pin, int value) {
    if (pin >= 32) {
        return -OS_EINVAL;
    }
    return value ? gpio_port_set_bits_raw(port, 1u << pin) : gpio_port_clear_bits_raw(port, 1u << pin);
}

int gpio_pin_get(const device *port, gpio_pin_t pin) {
    int level = gpio_pin_get_raw(port, pin);
    // Errors pass through before the polarity is applied, so a negative code is never altered. On
    // an active-low pin a physical 0 reads as 1.
    return level < 0 ? level : level ^ (int)((data_of(port)->invert >> pin) & 1);
}

int gpio_pin_set(const device *port, gpio_pin_t pin, int value) {
    if (pin >= 32) {
        return -OS_EINVAL;
    }
    // Any nonzero value counts as 1 before the polarity flips it. Setting 4 on an active-low pin
    // gives 1 ^ 1 = 0 and drives the pin low.
    return gpio_pin_set_raw(port, pin, (value != 0) ^ (int)((data_of(port)->invert >> pin) & 1));
}

// The flags go to the driver unchanged, so edges and levels are physical even on an active-low
// pin.
int gpio_pin_interrupt_configure(const device *port, gpio_pin_t pin, gpio_flags_t flags) {
    if (!device_is_ready(port)) {
        return -OS_ENODEV;
    }
    if (pin >= 32 || ((flags & GPIO_INT_DISABLE) && (flags & GPIO_INT_ENABLE))) {
        return -OS_EINVAL;
    }
    return api_of(port)->pin_interrupt_configure(port, pin, flags);
}

int gpio_pin_get_config(const device *port, gpio_pin_t pin, gpio_flags_t *flags) {
    if (!device_is_ready(port)) {
        return -OS_ENODEV;
    }
    return pin < 32 ? api_of(port)->pin_get_config(port, pin, flags) : -OS_EINVAL;
}

// For a callback that is on no port: clearing next on a registered one would cut off the rest of
// that port's list.
void gpio_init_callback(gpio_callback *cb, gpio_callback_handler_t handler, gpio_port_pins_t pin_mask) {
    cb->next = nullptr;
    cb->handler = handler;
    cb->pin_mask = pin_mask;
}

int gpio_add_callback(const device *port, gpio_callback *cb) {
    return device_is_ready(port) ? api_of(port)->manage_callback(port, cb, true) : -OS_ENODEV;
}

int gpio_remove_callback(const device *port, gpio_callback *cb) {
    return device_is_ready(port) ? api_of(port)->manage_callback(port, cb, false) : -OS_ENODEV;
}
