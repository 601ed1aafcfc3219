// The guard against machine-stack overflow in recursion-prone paths.
#pragma once

#include "py/ktconfig.h"

void kt_stack_ctrl_init();
void kt_stack_set_top(void *top);
void kt_stack_set_limit(size_t limit);
size_t kt_stack_usage();
// Whether less than a share of the machine stack (1/divisor of what the guard allows) is left:
// code that must not raise stops a walk there.
bool kt_cstack_is_low(unsigned divisor);
// RuntimeError when the machine stack is nearly used up.
void kt_cstack_check();
