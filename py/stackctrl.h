// The guard against machine-stack overflow in recursion-prone paths.
#pragma once

#include "py/ktconfig.h"

void kt_stack_ctrl_init();
void kt_stack_set_top(void *top);
void kt_stack_set_limit(size_t limit);
size_t kt_stack_usage();
// RuntimeError when the machine stack is nearly used up.
void kt_cstack_check();
