// The port layer: how the shared supervisor code reaches this board and its operating system.
#pragma once

#include <cstdint>

#include "py/obj.h"
#include "supervisor/shared/port_hooks.h"
#include "supervisor/shared/safe_mode.h"

// Start-up and resets.
safe_mode_t port_init(void);
void reset_port_early(void);
void reset_port(void);
void reset_board(void);
void board_init(void);
void port_boot_info(void);
void stack_init(void);
bool port_boot_button_pressed(void);

// Stack of the calling thread: the lowest address, and the top (the end, less the reserve).
void *port_stack_get_limit(void);
void *port_stack_get_top(void);

void port_gc_deinit(void);
// Frees an object of the interpreter heap there, any other in the port heap; None: nothing.
void lodestone_free_obj(kt_obj_t obj);

// The supervisor clock: ticks of 1/1024 s since boot, and the sub-tick (1/32768 s, 0-31).
uint64_t port_get_raw_ticks(uint8_t *subticks);
// The 1 ms operating-system timer behind the supervisor tick.
void port_enable_tick(void);
void port_disable_tick(void);
// Sleeping: ask to be woken after some raw ticks (the earliest request wins), then idle until
// woken by that or by port_wake_main_task (callable from any context).
void port_interrupt_after_ticks(uint32_t ticks);
void port_wake_main_task(void);

// Background work of the port: each background_callback_run_all, and each supervisor tick.
void port_background_task(void);
void port_start_background_tick(void);
void port_background_tick(void);
void port_finish_background_tick(void);

// The nesting interrupt mask of the microcontroller module; enabling more often than
// disabling enters safe mode.
void common_hal_mcu_disable_interrupts(void);
void common_hal_mcu_enable_interrupts(void);
