// GPIO ports: 32 pins per port device, each configured as an input, an output or both, read
// and written a port at a time, with pin-change interrupts delivered to callbacks in interrupt
// context. The raw operations work on physical levels; the logical ones apply a pin's
// active-low flag.
#pragma once

#include <cstdint>

#include "lib/rtos/device.h"

typedef uint8_t gpio_pin_t;
typedef uint32_t gpio_flags_t;
typedef uint32_t gpio_port_pins_t;  // one bit per pin
typedef uint32_t gpio_port_value_t; // one level per pin

// Configuration flags.
#define GPIO_ACTIVE_LOW (1u << 0)
#define GPIO_SINGLE_ENDED (1u << 1)
#define GPIO_LINE_OPEN_DRAIN (1u << 2)
#define GPIO_OPEN_DRAIN (GPIO_SINGLE_ENDED | GPIO_LINE_OPEN_DRAIN)
#define GPIO_PULL_UP (1u << 4)
#define GPIO_PULL_DOWN (1u << 5)
#define GPIO_INPUT (1u << 16)
#define GPIO_OUTPUT (1u << 17)
#define GPIO_OUTPUT_INIT_LOW (1u << 18)
#define GPIO_OUTPUT_INIT_HIGH (1u << 19)
#define GPIO_OUTPUT_LOW (GPIO_OUTPUT | GPIO_OUTPUT_INIT_LOW)
#define GPIO_OUTPUT_HIGH (GPIO_OUTPUT | GPIO_OUTPUT_INIT_HIGH)
// Neither input nor output: the pin's buffers are off.
#define GPIO_DISCONNECTED (0u)

// Interrupt flags (physical levels).
#define GPIO_INT_DISABLE (1u << 21)
#define GPIO_INT_ENABLE (1u << 22)
#define GPIO_INT_EDGE (1u << 24)
#define GPIO_INT_LOW_0 (1u << 25)
#define GPIO_INT_HIGH_1 (1u << 26)
#define GPIO_INT_EDGE_RISING (GPIO_INT_ENABLE | GPIO_INT_EDGE | GPIO_INT_HIGH_1)
#define GPIO_INT_EDGE_FALLING (GPIO_INT_ENABLE | GPIO_INT_EDGE | GPIO_INT_LOW_0)
#define GPIO_INT_EDGE_BOTH (GPIO_INT_ENABLE | GPIO_INT_EDGE | GPIO_INT_LOW_0 | GPIO_INT_HIGH_1)
#define GPIO_INT_LEVEL_LOW (GPIO_INT_ENABLE | GPIO_INT_LOW_0)
#define GPIO_INT_LEVEL_HIGH (GPIO_INT_ENABLE | GPIO_INT_HIGH_1)

struct gpio_callback;
// Runs in interrupt context with the pins of this callback's mask that raised the interrupt.
typedef void (*gpio_callback_handler_t)(const device *port, gpio_callback *cb, gpio_port_pins_t pins);

struct gpio_callback {
    gpio_callback *next;
    gpio_callback_handler_t handler;
    gpio_port_pins_t pin_mask;
};

// A port driver's data begins with this record: the pins configured active low.
struct gpio_driver_data {
    gpio_port_pins_t invert;
};

// What a port driver provides. Every operation returns 0 or a negative error number.
struct gpio_driver_api {
    int (*pin_configure)(const device *port, gpio_pin_t pin, gpio_flags_t flags);
    int (*port_get_raw)(const device *port, gpio_port_value_t *value);
    int (*port_set_bits_raw)(const device *port, gpio_port_pins_t pins);
    int (*port_clear_bits_raw)(const device *port, gpio_port_pins_t pins);
    int (*port_toggle_bits)(const device *port, gpio_port_pins_t pins);
    // The configuration, with the output latch as GPIO_OUTPUT_INIT_HIGH or _LOW on outputs.
    int (*pin_get_config)(const device *port, gpio_pin_t pin, gpio_flags_t *flags);
    int (*pin_interrupt_configure)(const device *port, gpio_pin_t pin, gpio_flags_t flags);
    int (*manage_callback)(const device *port, gpio_callback *cb, bool add);
};

// Refused flags: -EINVAL (both pulls, a pin beyond 31), -ENOTSUP (open source).
int gpio_pin_configure(const device *port, gpio_pin_t pin, gpio_flags_t flags);
int gpio_port_get_raw(const device *port, gpio_port_value_t *value);
int gpio_port_set_bits_raw(const device *port, gpio_port_pins_t pins);
int gpio_port_clear_bits_raw(const device *port, gpio_port_pins_t pins);
int gpio_port_toggle_bits(const device *port, gpio_port_pins_t pins);
// 0 or 1, or a negative error.
int gpio_pin_get_raw(const device *port, gpio_pin_t pin);
int gpio_pin_set_raw(const device *port, gpio_pin_t pin, int value);
// The same through the pin's active-low flag, as configured last.
int gpio_pin_get(const device *port, gpio_pin_t pin);
int gpio_pin_set(const device *port, gpio_pin_t pin, int value);
int gpio_pin_interrupt_configure(const device *port, gpio_pin_t pin, gpio_flags_t flags);
// The pin's configuration; on an output, GPIO_OUTPUT_INIT_HIGH or _LOW tells the latch.
int gpio_pin_get_config(const device *port, gpio_pin_t pin, gpio_flags_t *flags);

void gpio_init_callback(gpio_callback *cb, gpio_callback_handler_t handler, gpio_port_pins_t pin_mask);
// -ENOSYS on a port without callback support. A callback is on one port at most.
int gpio_add_callback(const device *port, gpio_callback *cb);
int gpio_remove_callback(const device *port, gpio_callback *cb);

// The board's six GPIO ports, "gpio0" to "gpio5".
#define GPIO_PORT_COUNT 6
const device *gpio_port_device(int index);
