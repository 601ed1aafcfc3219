// DigitalInOut on the operating system's GPIO driver. Outputs remember the value written and
// report it back without reading the pin; inputs read the port.

#include "shared-bindings/digitalio/DigitalInOut.h"

#include "lib/rtos/gpio.h"
#include "lib/rtos/printk.h"

namespace {

// Drives a GPIO pin through a record of its direction, pull, drive mode and last written value.
// The switch functions set the direction, then leave the driver call to set_pull or
// set_drive_mode, which pick their flags from these two tables. The enum value is the index, so
// entries must keep the order of digitalio_pull_t and digitalio_drive_mode_t. Construct must run
// first, since the other functions work from the record it fills.
constexpr gpio_flags_t input_flags[] = {GPIO_INPUT, GPIO_INPUT | GPIO_PULL_UP, GPIO_INPUT | GPIO_PULL_DOWN};
constexpr gpio_flags_t output_flags[] = {GPIO_OUTPUT, GPIO_OUTPUT | GPIO_OPEN_DRAIN};

} // namespace

// Starts as an input with no pull. The record is filled before the readiness check, so after
// DIGITALINOUT_PORT_ERROR the pin is still set and deinited reports false.
digitalinout_result_t common_hal_digitalio_digitalinout_construct(digitalio_digitalinout_obj_t *self,
                                                                  const mcu_pin_obj_t *pin) {
    self->pin = pin;
    self->value = false;
    self->drive_mode = DRIVE_MODE_PUSH_PULL;
    self->pull = PULL_NONE;
    self->direction = DIRECTION_INPUT;
    if (!device_is_ready(pin->port)) {
        printk("Port device not ready\n");
        return DIGITALINOUT_PORT_ERROR;
    }
    gpio_pin_configure(pin->port, pin->number, GPIO_INPUT);
    return DIGITALINOUT_OK;
}

// The null pin is the only mark of a released object. The setters follow self->pin unchecked, so
// they must not be called after this.
void common_hal_digitalio_digitalinout_deinit(digitalio_digitalinout_obj_t *self) { self->pin = nullptr; }

bool common_hal_digitalio_digitalinout_deinited(digitalio_digitalinout_obj_t *self) { return self->pin == nullptr; }

digitalinout_result_t common_hal_digitalio_digitalinout_switch_to_input(digitalio_digitalinout_obj_t *self,
                                                                        digitalio_pull_t pull) {
    self->direction = DIRECTION_INPUT;
    // Each entry of input_flags includes GPIO_INPUT, so this one call both turns the pin round and
    // applies the pull.
    return common_hal_digitalio_digitalinout_set_pull(self, pull);
}

digitalinout_result_t common_hal_digitalio_digitalinout_switch_to_output(digitalio_digitalinout_obj_t *self,
                                                                         bool value,
                                                                         digitalio_drive_mode_t drive_mode) {
    self->direction = DIRECTION_OUTPUT;
    // The pin is made an output before its level is written. The result kept here is that of the
    // mode; a failed level write is only printed.
    digitalinout_result_t result = common_hal_digitalio_digitalinout_set_drive_mode(self, drive_mode);
    common_hal_digitalio_digitalinout_set_value(self, value);
    return result;
}

digitalio_direction_t common_hal_digitalio_digitalinout_get_direction(digitalio_digitalinout_obj_t *self) {
    return self->direction;
}

void common_hal_digitalio_digitalinout_set_value(digitalio_digitalinout_obj_t *self, bool value) {
    // One bit per pin: pin 10 gives 0x400, so other pins of the port keep their levels. The raw
    // calls set the physical level, ignoring any active-low setting.
    gpio_port_pins_t bit = 1u << self->pin->number;
    int result = value ? gpio_port_set_bits_raw(self->pin->port, bit) : gpio_port_clear_bits_raw(self->pin->port, bit);
    if (result != 0) {
        printk("Failed to set value %d\n", result);
    }
    self->value = value;
}

bool common_hal_digitalio_digitalinout_get_value(digitalio_digitalinout_obj_t *self) {
    if (self->direction == DIRECTION_OUTPUT) {
        return self->value;
    }
    // Begins at zero so that the pin reads false if the driver stores nothing. For pin 23, a port
    // value of 0x800000 shifts down to 1.
    gpio_port_value_t value = 0;
    gpio_port_get_raw(self->pin->port, &value);
    return (value >> self->pin->number) & 1;
}

// For outputs only: the flags make the pin an output, but self->direction is not updated here. The
// stored mode changes only once the driver accepts it.
digitalinout_result_t common_hal_digitalio_digitalinout_set_drive_mode(digitalio_digitalinout_obj_t *self,
                                                                       digitalio_drive_mode_t drive_mode) {
    int result = gpio_pin_configure(self->pin->port, self->pin->number, output_flags[drive_mode]);
    if (result != 0) {
        printk("Failed to set drive mode %d\n", result);
        return DIGITALINOUT_PORT_ERROR;
    }
    self->drive_mode = drive_mode;
    return DIGITALINOUT_OK;
}

digitalio_drive_mode_t common_hal_digitalio_digitalinout_get_drive_mode(digitalio_digitalinout_obj_t *self) {
    return self->drive_mode;
}

digitalinout_result_t common_hal_digitalio_digitalinout_set_pull(digitalio_digitalinout_obj_t *self,
                                                                 digitalio_pull_t pull) {
    // Any driver failure is reported as an invalid pull, and the stored pull keeps its former
    // value.
    if (gpio_pin_configure(self->pin->port, self->pin->number, input_flags[pull]) != 0) {
        return DIGITALINOUT_INVALID_PULL;
    }
    self->pull = pull;
    return DIGITALINOUT_OK;
}

digitalio_pull_t common_hal_digitalio_digitalinout_get_pull(digitalio_digitalinout_obj_t *self) {
    return self->pull;
}
