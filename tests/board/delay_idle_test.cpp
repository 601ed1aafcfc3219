// The interruptible delay and the idle wait on the manual clock: exact ends, background work
// while waiting, an early end on a pending interrupt, wake requests that are never lost, and
// the earliest of several wake-up requests.

#include <atomic>

#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick.h"
#include "tests/board/board_test_support.h"

namespace {

class DelayTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        background_callback_reset();
        board_test_set_interrupt_pending(false);
    }
    void TearDown() override {
        board_test_set_interrupt_pending(false);
        ManualClockTest::TearDown();
    }
};

struct DelayCase {
    uint32_t ms;
    k_ticks_t ends_at; // the first uptime tick at which the sub-tick clock has passed the delay
};

TEST_F(DelayTest, EndsExactlyWhenTheSubTickClockHasPassedTheDuration) {
    const DelayCase cases[] = {{0, 0}, {1, 10}, {7, 70}, {1000, 10000}, {1234, 12340}};
    for (const DelayCase &c : cases) {
        ASSERT_EQ(sim_clock_configure(SIM_CLOCK_MANUAL, 0), 0);
        std::atomic<k_ticks_t> ended{-1};
        BoardThread board([&] {
            kt_hal_delay_ms(c.ms);
            ended = sim_clock_peek();
        });
        advance(c.ends_at + 100);
        board.join();
        EXPECT_EQ(ended.load(), c.ends_at) << c.ms << " ms";
    }
}

std::atomic<int> runs{0};
std::atomic<k_ticks_t> last_run_at{-1};

void count_run(void *) {
    runs++;
    last_run_at = sim_clock_peek();
}

TEST_F(DelayTest, ZeroReturnsAtOnceWithoutRunningCallbacks) {
    runs = 0;
    background_callback_t cb{};
    background_callback_add(&cb, count_run, nullptr);
    {
        BoardThread board([] { kt_hal_delay_ms(0); });
    }
    EXPECT_EQ(runs.load(), 0);
    // The work waits for the next run; running it here also takes this frame's record off the
    // queue (a reset keeps records outside the heap).
    background_callback_run_all();
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(DelayTest, WorkQueuedByAnInterruptRunsAtOnceWithoutEndingTheDelay) {
    runs = 0;
    background_callback_t cb{};
    std::atomic<k_ticks_t> ended{-1};
    BoardThread board([&] {
        kt_hal_delay_ms(1000);
        ended = sim_clock_peek();
    });
    settle();
    raise_interrupt([&] { background_callback_add(&cb, count_run, nullptr); });
    settle();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(last_run_at.load(), 0);
    EXPECT_EQ(ended.load(), -1);
    advance(10000);
    board.join();
    EXPECT_EQ(ended.load(), 10000);
}

TEST_F(DelayTest, APendingInterruptWithAWakeEndsALongDelayAtOnce) {
    std::atomic<k_ticks_t> ended{-1};
    BoardThread board([&] {
        kt_hal_delay_ms(60000);
        ended = sim_clock_peek();
    });
    settle();
    // What the console's receive interrupt does on Ctrl-C.
    raise_interrupt([] {
        board_test_set_interrupt_pending(true);
        port_wake_main_task();
    });
    board.join();
    EXPECT_EQ(ended.load(), 0);
}

background_callback_t *again_record;

void run_and_queue_again(void *) {
    count_run(nullptr);
    if (runs == 1) {
        background_callback_add_core(again_record);
    }
}

TEST_F(DelayTest, WorkQueuedJustBeforeTheIdleIsNotLeftWaiting) {
    // The callback queues itself again while the delay runs callbacks, just before the delay
    // idles: that wake request must end the idle, not wait out the whole second.
    runs = 0;
    background_callback_t cb{};
    again_record = &cb;
    background_callback_add(&cb, run_and_queue_again, nullptr);
    BoardThread board([] { kt_hal_delay_ms(1000); });
    settle();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(last_run_at.load(), 0);
    advance(10000);
}

TEST_F(DelayTest, TheEarliestWakeUpRequestWinsAndWithoutOneOnlyAWakeEndsTheIdle) {
    std::atomic<k_ticks_t> first{-1}, second{-1};
    BoardThread board([&] {
        port_interrupt_after_ticks(100);
        port_interrupt_after_ticks(50);
        port_interrupt_after_ticks(70);
        port_idle_until_interrupt();
        first = sim_clock_peek();
        port_idle_until_interrupt();
        second = sim_clock_peek();
    });
    advance(488); // 50 ticks of 1/1024 s, in whole operating-system ticks
    settle();
    EXPECT_EQ(first.load(), 488);
    advance(100000);
    EXPECT_EQ(second.load(), -1);
    port_wake_main_task();
    board.join();
    EXPECT_EQ(second.load(), 100488);
}

} // namespace
