// Poll signals: a flag with a result that one context raises and another checks or waits for.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"

struct k_poll_signal {
    unsigned int signaled;
    int result;
};

#define K_POLL_SIGNAL_INITIALIZER {0, 0}

void k_poll_signal_init(k_poll_signal *sig);
void k_poll_signal_reset(k_poll_signal *sig);
void k_poll_signal_check(k_poll_signal *sig, unsigned int *signaled, int *result);
// Callable from any context.
int k_poll_signal_raise(k_poll_signal *sig, int result);

enum {
    K_POLL_TYPE_SIGNAL = 1,
};
enum {
    K_POLL_STATE_NOT_READY = 0,
    K_POLL_STATE_SIGNALED = 1,
};
enum {
    K_POLL_MODE_NOTIFY_ONLY = 0,
};

struct k_poll_event {
    uint8_t type;
    uint8_t mode;
    uint8_t state;
    k_poll_signal *signal;
};

void k_poll_event_init(k_poll_event *event, uint32_t type, int mode, void *obj);
// Waits until one of the events is ready; 0, or -EAGAIN on timeout.
int k_poll(k_poll_event *events, int num_events, k_timeout_t timeout);
