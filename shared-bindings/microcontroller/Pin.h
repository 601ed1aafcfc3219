// microcontroller.Pin, and the pin checks other modules' bindings use.
#pragma once

#include "ports/zephyr/common-hal/microcontroller/Pin.h"
#include "py/obj.h"
#include "py/objdict.h"
#include "py/objmodule.h"

extern const kt_obj_type_t mcu_pin_type;
// microcontroller.pin: every pin by its name, in order.
extern kt_obj_dict_t mcu_pin_globals;
extern const kt_obj_module_t mcu_pin_module;

// A Pin, else TypeError naming arg_name.
const mcu_pin_obj_t *validate_obj_is_pin(kt_obj_t obj, qstr arg_name);
// A Pin that is free (always, on this board), else ValueError naming arg_name.
const mcu_pin_obj_t *validate_obj_is_free_pin(kt_obj_t obj, qstr arg_name);
// The same, or null for None.
const mcu_pin_obj_t *validate_obj_is_free_pin_or_none(kt_obj_t obj, qstr arg_name);

bool common_hal_mcu_pin_is_free(const mcu_pin_obj_t *pin);
void claim_pin(const mcu_pin_obj_t *pin);
void reset_pin(const mcu_pin_obj_t *pin);
void common_hal_never_reset_pin(const mcu_pin_obj_t *pin);
void common_hal_reset_pin(const mcu_pin_obj_t *pin);
// Called at the end of every run; pins keep their configuration on this board.
void reset_all_pins(void);
