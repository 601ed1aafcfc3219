// The microcontroller module: the processor, its pins, reset control and interrupt masking.
#pragma once

#include <cstdint>

#include "shared-bindings/microcontroller/RunMode.h"

void common_hal_mcu_delay_us(uint32_t delay);
void common_hal_mcu_disable_interrupts(void);
void common_hal_mcu_enable_interrupts(void);
void common_hal_mcu_on_next_reset(mcu_runmode_t runmode);
[[noreturn]] void common_hal_mcu_reset(void);
