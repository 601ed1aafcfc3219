// The operating-system substitute: everything a port-layer file needs, in one include.
#pragma once

#include "lib/rtos/event.h"
#include "lib/rtos/irq.h"
#include "lib/rtos/mem_slab.h"
#include "lib/rtos/msgq.h"
#include "lib/rtos/mutex.h"
#include "lib/rtos/os_errno.h"
#include "lib/rtos/poll.h"
#include "lib/rtos/printk.h"
#include "lib/rtos/sem.h"
#include "lib/rtos/thread.h"
#include "lib/rtos/timeout.h"
#include "lib/rtos/timer.h"
#include "lib/rtos/uptime.h"
