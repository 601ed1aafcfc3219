// The processor's pins. This port does not track pin ownership: every pin is free, and
// claiming or resetting one changes nothing.

#include "ports/zephyr/common-hal/microcontroller/Pin.h"

#include "shared-bindings/microcontroller/Pin.h"

DEVICE_DECLARE(gpio0);
DEVICE_DECLARE(gpio1);
DEVICE_DECLARE(gpio2);
DEVICE_DECLARE(gpio3);
DEVICE_DECLARE(gpio4);
DEVICE_DECLARE(gpio5);

#define MCU_PIN_OBJECT(name, port, number) {{&mcu_pin_type}, &gpio##port, (number)},
constinit const mcu_pin_obj_t mcu_pin_objs[MCU_PIN_COUNT] = {MCU_PINS(MCU_PIN_OBJECT)};
#undef MCU_PIN_OBJECT

bool common_hal_mcu_pin_is_free(const mcu_pin_obj_t *pin) {
    (void)pin;
    return true;
}

void claim_pin(const mcu_pin_obj_t *pin) { (void)pin; }
void reset_pin(const mcu_pin_obj_t *pin) { (void)pin; }
void common_hal_never_reset_pin(const mcu_pin_obj_t *pin) { (void)pin; }
void common_hal_reset_pin(const mcu_pin_obj_t *pin) { (void)pin; }
void reset_all_pins(void) {}
