// Clocks and timers: expiries at exact simulated ticks, in interrupt context, held back while
// interrupts are masked; the fast clock skipping waits; timepoints.

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/rtos/rtos_test_support.h"

namespace {

// What the two callbacks record. One instance belongs to each test and is reached through the
// timer's user data.
struct TimerLog {
    std::vector<k_ticks_t> expiries;
    int stops = 0;
    bool all_in_isr = true;
};

// A callback receives nothing but its timer, so the log has to be attached as user data before the
// timer is started.
TimerLog *timer_log(k_timer *timer) { return (TimerLog *)k_timer_user_data_get(timer); }

void record_expiry(k_timer *timer) {
    timer_log(timer)->expiries.push_back(k_uptime_ticks());
    // The &= makes a false result stick: one expiry outside interrupt context spoils the flag for
    // the whole test.
    timer_log(timer)->all_in_isr &= k_is_in_isr();
}

void record_stop(k_timer *timer) { timer_log(timer)->stops++; }

class TimerTest : public ManualClockTest {
protected:
    void SetUp() override {
        // The base class goes first because it sets the clock to uptime 0, and the ticks expected
        // in the tests are absolute values counted from there.
        ManualClockTest::SetUp();
        k_timer_init(&timer, record_expiry, record_stop);
        k_timer_user_data_set(&timer, &log);
    }
    k_timer timer;
    TimerLog log;
};

TEST_F(TimerTest, PeriodicTimerExpiresAtExactTicksInInterruptContextWithoutDrift) {
    // The first expiry comes after 25 ticks and the rest 10 apart: 25, 35, 45, 55. The next would
    // be 65, so 5 ticks remain at tick 60.
    k_timer_start(&timer, K_TICKS(25), K_TICKS(10));
    advance(60);
    EXPECT_EQ(log.expiries, (std::vector<k_ticks_t>{25, 35, 45, 55}));
    EXPECT_TRUE(log.all_in_isr);
    // Reading the status returns the expiries since the last read and sets the count back to zero,
    // hence 4 and then 0.
    EXPECT_EQ(k_timer_status_get(&timer), 4u);
    EXPECT_EQ(k_timer_status_get(&timer), 0u);
    EXPECT_EQ(k_timer_remaining_ticks(&timer), 5);
    k_timer_stop(&timer);
    advance(100);
    EXPECT_EQ(log.expiries.size(), 4u);
    EXPECT_EQ(log.stops, 1);
}

TEST_F(TimerTest, OneShotRestartAndStopRules) {
    // 3 ms are 30 ticks here. A period of K_NO_WAIT gives a single expiry, and so does K_FOREVER
    // in the restart below.
    k_timer_start(&timer, K_MSEC(3), K_NO_WAIT);
    advance(40);
    // The restart happens at tick 40, so the expiry falls at 40 + 50 = 90. The expiry at 30 had
    // left a status of 1, which the restart wipes.
    k_timer_start(&timer, K_TICKS(50), K_FOREVER); // restart: measured from now, status cleared
    EXPECT_EQ(k_timer_status_get(&timer), 0u);
    advance(100);
    EXPECT_EQ(log.expiries, (std::vector<k_ticks_t>{30, 90}));
    k_timer_stop(&timer); // no longer running: the stop function is not called
    // With K_FOREVER as the first delay the timer never falls due, so 1000 ticks add no entry.
    k_timer_start(&timer, K_FOREVER, K_NO_WAIT);
    advance(1000);
    EXPECT_EQ(log.expiries.size(), 2u);
    EXPECT_EQ(log.stops, 0);
}

TEST_F(TimerTest, StatusSyncWaitsForTheNextExpiry) {
    // 99 is a value the call would not return here, so finding it after settle shows that the
    // waiter is still blocked.
    std::atomic<uint32_t> status{99};
    k_timer_start(&timer, K_TICKS(40), K_NO_WAIT);
    BoardThread waiter([&] { status = k_timer_status_sync(&timer); });
    settle();
    EXPECT_EQ(status.load(), 99u);
    advance(40);
    waiter.join();
    EXPECT_EQ(status.load(), 1u);
}

TEST_F(TimerTest, ExpiryWaitsWhileInterruptsAreMasked) {
    k_timer_start(&timer, K_TICKS(10), K_NO_WAIT);
    unsigned key = irq_lock();
    // The advance runs on a second thread because it does not finish until the expiry is
    // delivered, and this thread is holding interrupts off.
    std::thread advancer([] { sim_clock_advance(20); });
    // The clock reaches the deadline, but the expiry cannot run while this thread masks.
    for (int i = 0; i < 5000 && sim_clock_peek() < 10; i++) {
        // The loop polls in steps of 1 ms, at most 5000 times, so a clock that never moves fails
        // the test instead of hanging it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(sim_clock_peek(), 10);
    EXPECT_TRUE(log.expiries.empty());
    // Unmasking must come before the join. The advancer waits for the interrupt, so joining first
    // would leave both threads waiting for each other.
    irq_unlock(key);
    advancer.join();
    // Delivered late, at the tick it fell due: the clock waits for the interrupt.
    EXPECT_EQ(log.expiries, (std::vector<k_ticks_t>{10}));
}

// The spinner never blocks, yet the clock has to move on beneath it. It must see exactly 7, so a
// clock that jumped from 0 straight to 10 would fail.
TEST_F(ManualClockTest, BoardThreadSpinningOnTheClockSeesTimePassDuringAnAdvance) {
    std::atomic<k_ticks_t> seen{-1};
    BoardThread spinner([&] {
        k_ticks_t now;
        while ((now = k_uptime_ticks()) < 7) {
        }
        seen = now;
    });
    advance(10);
    spinner.join();
    EXPECT_EQ(seen.load(), 7);
}

TEST_F(ManualClockTest, TimepointsFollowTheClock) {
    advance(100);
    // A relative timeout is added to the present tick, 100 + 50 = 150, while an absolute one is
    // taken as it stands, 120.
    k_timepoint_t soon = sys_timepoint_calc(K_TICKS(50));
    EXPECT_EQ(soon.tick, 150u);
    EXPECT_EQ(sys_timepoint_calc(K_TIMEOUT_ABS_TICKS(120)).tick, 120u);
    EXPECT_EQ(sys_timepoint_cmp(soon, sys_timepoint_calc(K_FOREVER)), -1);
    EXPECT_EQ(sys_timepoint_cmp(soon, soon), 0);
    EXPECT_TRUE(K_TIMEOUT_EQ(sys_timepoint_timeout(sys_timepoint_calc(K_FOREVER)), K_FOREVER));
    EXPECT_EQ(sys_timepoint_timeout(soon).ticks, 50);
    EXPECT_FALSE(sys_timepoint_expired(soon));
    advance(50);
    // A timepoint counts as expired at its own tick, not one later, and converts back to K_NO_WAIT
    // from then on.
    EXPECT_TRUE(sys_timepoint_expired(soon));
    EXPECT_TRUE(K_TIMEOUT_EQ(sys_timepoint_timeout(soon), K_NO_WAIT));
    // Uptime is in milliseconds: 150 ticks at 10 per millisecond are 15.
    EXPECT_EQ(k_uptime_get(), 15);
}

TEST(FastClock, LongSleepsOfBoardThreadsCostNoHostTime) {
    ASSERT_EQ(sim_clock_configure(SIM_CLOCK_FAST, 0), 0);
    auto host_start = std::chrono::steady_clock::now();
    {
        // The closing brace joins the sleeper, so the hour of simulated time has passed before the
        // clock is read.
        BoardThread sleeper([] { k_sleep(K_SECONDS(3600)); });
    }
    EXPECT_GE(sim_clock_peek(), 3600LL * OS_TICKS_PER_SEC);
    EXPECT_LT(std::chrono::steady_clock::now() - host_start, std::chrono::seconds(30));
    EXPECT_EQ(sim_clock_configure(SIM_CLOCK_REAL, 0), 0);
}

TEST(ManualClock, AdvanceIsRefusedUnlessTheClockIsManual) {
    ASSERT_EQ(sim_clock_configure(SIM_CLOCK_REAL, 0), 0);
    EXPECT_EQ(sim_clock_advance(10), SIM_ADVANCE_NOT_MANUAL);
    ASSERT_EQ(sim_clock_configure(SIM_CLOCK_MANUAL, 0), 0);
    std::atomic<int> from_board{-1};
    {
        // This time the clock is manual, so the calling thread alone is the reason for the
        // refusal. The scope's end joins the thread before its result is read.
        BoardThread board([&] { from_board = sim_clock_advance(10); });
    }
    EXPECT_EQ(from_board.load(), SIM_ADVANCE_FROM_BOARD);
    EXPECT_EQ(sim_clock_configure(SIM_CLOCK_REAL, 0), 0);
}

} // namespace
