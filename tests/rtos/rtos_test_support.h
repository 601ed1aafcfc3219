// Helpers for tests of the operating-system substitute: board threads running a test's
// lambda, and a fixture that puts the clock in manual mode.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "lib/rtos/kernel.h"
#include "lib/rtos/sim_clock.h"

// Runs fn on a new kernel thread (a board thread); joins it when destroyed.
class BoardThread {
public:
    explicit BoardThread(std::function<void()> fn, int prio = 10, k_timeout_t delay = K_NO_WAIT)
        : fn_(std::move(fn)) {
        k_thread_create(&thread_, nullptr, 0, entry, this, nullptr, nullptr, prio, 0, delay);
    }
    ~BoardThread() { join(); }
    BoardThread(const BoardThread &) = delete;
    BoardThread &operator=(const BoardThread &) = delete;

    void join() {
        if (!joined_) {
            joined_ = true;
            ASSERT_EQ(k_thread_join(&thread_, K_FOREVER), 0);
        }
    }
    k_thread *thread() { return &thread_; }

private:
    static void entry(void *self, void *, void *) { ((BoardThread *)self)->fn_(); }
    std::function<void()> fn_;
    k_thread thread_;
    bool joined_ = false;
};

// Every test starts at uptime 0 on a manual clock and must leave no deadline behind.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sim_clock_configure(SIM_CLOCK_MANUAL, 0), 0); }
    void TearDown() override {
        EXPECT_TRUE(sim_clock_wait_settled(5000));
        EXPECT_EQ(sim_clock_configure(SIM_CLOCK_REAL, 0), 0) << "a deadline was left pending";
    }
    // Lets simulated time pass and expects the board to settle.
    static void advance(k_ticks_t ticks) { ASSERT_EQ(sim_clock_advance(ticks), SIM_ADVANCE_SETTLED); }
    // Waits until every board thread waits.
    static void settle() { ASSERT_TRUE(sim_clock_wait_settled(5000)); }
};

// Runs fn in interrupt context from a host thread that is not a board thread.
template <typename F> void raise_interrupt(F fn) {
    sim_isr_run([](void *arg) { (*(F *)arg)(); }, &fn);
}
