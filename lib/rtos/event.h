// Event objects: 32 event bits that threads wait on.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

struct k_event {
    uint32_t events;
    k_wait_q waiters;
};

#define K_EVENT_DEFINE(name) k_event name = {0, {nullptr}}

void k_event_init(k_event *event);
// post adds bits; set replaces all bits; set_masked replaces the bits under mask.
uint32_t k_event_post(k_event *event, uint32_t events);
uint32_t k_event_set(k_event *event, uint32_t events);
uint32_t k_event_set_masked(k_event *event, uint32_t events, uint32_t mask);
uint32_t k_event_clear(k_event *event, uint32_t events);
// Waits for any (or all) of the bits. With reset the object's bits are cleared before the
// wait. Returns the wanted bits that were set, 0 on timeout.
uint32_t k_event_wait(k_event *event, uint32_t events, bool reset, k_timeout_t timeout);
uint32_t k_event_wait_all(k_event *event, uint32_t events, bool reset, k_timeout_t timeout);
uint32_t k_event_test(k_event *event, uint32_t events_mask);
