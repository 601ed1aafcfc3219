// Timers whose expiry function runs in interrupt context.
#pragma once

#include <cstdint>

#include "lib/rtos/timeout.h"
#include "lib/rtos/wait_queue.h"

struct k_timer;
typedef void (*k_timer_expiry_t)(k_timer *timer);
typedef void (*k_timer_stop_t)(k_timer *timer);

struct k_timer {
    k_timeout_node timeout;
    k_timer_expiry_t expiry_fn;
    k_timer_stop_t stop_fn;
    k_ticks_t period; // 0: one-shot
    uint32_t status;
    k_wait_q waiters;
    void *user_data;
    k_timer *pending_next; // an expiry the clock is about to deliver
    bool pending;
};

#define K_TIMER_DEFINE(name, expiry, stop) k_timer name = {{}, (expiry), (stop), 0, 0, {nullptr}, nullptr, nullptr, false}

void k_timer_init(k_timer *timer, k_timer_expiry_t expiry_fn, k_timer_stop_t stop_fn);
// First expiry after duration, then every period (K_NO_WAIT or K_FOREVER: once). Restarting
// a running timer starts it anew and clears its status.
void k_timer_start(k_timer *timer, k_timeout_t duration, k_timeout_t period);
// Calls the stop function when the timer was running.
void k_timer_stop(k_timer *timer);
// Expiries since the last status read, and clears them.
uint32_t k_timer_status_get(k_timer *timer);
// Waits for the next expiry or a stop; returns the status and clears it.
uint32_t k_timer_status_sync(k_timer *timer);
uint32_t k_timer_remaining_get(k_timer *timer); // milliseconds
k_ticks_t k_timer_remaining_ticks(k_timer *timer);
void k_timer_user_data_set(k_timer *timer, void *user_data);
void *k_timer_user_data_get(const k_timer *timer);
