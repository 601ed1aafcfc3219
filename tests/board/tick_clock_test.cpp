// The supervisor tick's request count, the supervisor clock's conversions (at their wrap
// points), and the time module's clocks and sleep conversion.

#include <cmath>
#include <limits>

#include "shared-bindings/time/__init__.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/tick.h"
#include "tests/board/board_test_support.h"

namespace {

class TickTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        port_init();
        background_callback_reset();
    }
    // One millisecond of ticks later, has the tick queued its background work?
    bool ticked_within_a_millisecond() {
        advance(10);
        bool queued = background_callback_pending();
        background_callback_run_all();
        return queued;
    }
};

TEST_F(TickTest, RequestsAreCountedAndTheTimerRunsWhileAnyIsOutstanding) {
    EXPECT_FALSE(ticked_within_a_millisecond());
    supervisor_enable_tick();
    supervisor_enable_tick();
    EXPECT_TRUE(ticked_within_a_millisecond());
    supervisor_disable_tick();
    EXPECT_TRUE(ticked_within_a_millisecond());
    supervisor_disable_tick();
    EXPECT_FALSE(ticked_within_a_millisecond());
    supervisor_disable_tick(); // one too many: harmless
    EXPECT_FALSE(ticked_within_a_millisecond());
    supervisor_enable_tick();
    EXPECT_TRUE(ticked_within_a_millisecond());
    supervisor_disable_tick();
}

// Expected values from the conversions' definitions, computed with exact integers.
struct ClockCase {
    k_ticks_t uptime;
    uint64_t raw;
    uint8_t subticks;
    uint64_t ms64;
    uint32_t ms32;
    uint64_t ns;
};

const ClockCase clock_cases[] = {
    {0, 0, 0, 0, 0, 0},
    {1, 0, 3, 0, 0, 91554},
    {9999, 1023, 28, 999, 999, 999877941},
    {10000, 1024, 0, 1000, 1000, 1000000000},                                  // 1000 ms at 1024 ticks
    {42949672968, 4398046511, 29, 4294967295u, 4294967295u, 4294967296783459}, // last before the wrap
    {42949672969, 4398046512, 0, 4294967296u, 0, 4294967296875000},           // ms32 wraps
    {1099511627776, 112589990684, 8, 109951162777, 2576980377u, 109951162777587894},
};

class ClockTest : public ::testing::TestWithParam<ClockCase> {
protected:
    void TearDown() override { EXPECT_EQ(sim_clock_configure(SIM_CLOCK_REAL, 0), 0); }
};

TEST_P(ClockTest, ConversionsFromUptime) {
    const ClockCase &c = GetParam();
    ASSERT_EQ(sim_clock_configure(SIM_CLOCK_MANUAL, c.uptime), 0);
    uint8_t subticks = 99;
    EXPECT_EQ(port_get_raw_ticks(&subticks), c.raw);
    EXPECT_EQ(subticks, c.subticks);
    EXPECT_EQ(supervisor_subtick_time(), c.raw * 32 + c.subticks);
    EXPECT_EQ(supervisor_ticks_ms64(), c.ms64);
    EXPECT_EQ(supervisor_ticks_ms32(), c.ms32);
    EXPECT_EQ(common_hal_time_monotonic_ms(), c.ms64);
    EXPECT_EQ(common_hal_time_monotonic_ns(), c.ns);
    // Nanoseconds stay within one sub-tick of the true time.
    EXPECT_LT(std::fabs((double)c.ns - (double)c.uptime * 100000.0), 30518.0);
}

INSTANTIATE_TEST_SUITE_P(WrapPoints, ClockTest, ::testing::ValuesIn(clock_cases));

TEST(TimeModule, MonotonicNanosecondsStepBySubTicks) {
    ASSERT_EQ(sim_clock_configure(SIM_CLOCK_MANUAL, 0), 0);
    uint64_t previous = common_hal_time_monotonic_ns();
    for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(sim_clock_advance(1), SIM_ADVANCE_SETTLED);
        uint64_t now = common_hal_time_monotonic_ns();
        uint64_t step = now - previous;
        // 100 us is 3 or 4 sub-ticks; across a tick boundary a sub-tick counts 30504-30505 ns.
        EXPECT_TRUE(step >= 3 * 30504 && step <= 4 * 30518) << step;
        previous = now;
    }
    EXPECT_EQ(sim_clock_configure(SIM_CLOCK_REAL, 0), 0);
}

struct SleepCase {
    float seconds;
    time_sleep_status_t status;
    uint32_t ms;
};

// Expected values worked out in single precision, as the board computes them.
const SleepCase sleep_cases[] = {
    {-0.1f, TIME_SLEEP_NEGATIVE, 0},
    {-0.0009f, TIME_SLEEP_OK, 0}, // rounds to 0 ms, which is not below 0
    {0.0004f, TIME_SLEEP_OK, 0},
    {0.0005f, TIME_SLEEP_OK, 1},
    {1.0f, TIME_SLEEP_OK, 1000},
    {2.5f, TIME_SLEEP_OK, 2500},
    {4294967.0f, TIME_SLEEP_OK, 4294967040u},
    {4294967.5f, TIME_SLEEP_OK, UINT32_MAX}, // beyond 32 bits: the longest wait
    {1e10f, TIME_SLEEP_OK, UINT32_MAX},
    {std::numeric_limits<float>::infinity(), TIME_SLEEP_OK, UINT32_MAX},
    {-std::numeric_limits<float>::infinity(), TIME_SLEEP_NEGATIVE, 0},
    {std::numeric_limits<float>::quiet_NaN(), TIME_SLEEP_NOT_A_NUMBER, 0},
};

TEST(TimeModule, SleepSecondsToMilliseconds) {
    for (const SleepCase &c : sleep_cases) {
        uint32_t ms = 12345;
        EXPECT_EQ(time_sleep_milliseconds(c.seconds, &ms), c.status) << c.seconds;
        if (c.status == TIME_SLEEP_OK) {
            EXPECT_EQ(ms, c.ms) << c.seconds;
        }
    }
}

} // namespace
