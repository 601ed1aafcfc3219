// The GPIO driver over the simulated pin bank: the level rule, nets and conflicts, port reads,
// pin-change interrupts (edges, levels, the mask) and the faults the bank can inject.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib/rtos/gpio.h"
#include "lib/rtos/sim_pins.h"
#include "tests/rtos/rtos_test_support.h"

namespace {

// Exercises the GPIO driver calls against a simulated bank of pins whose outside drive, wiring,
// floating level and faults the tests control. A test configures pins through the driver, changes
// the bank from outside or through a latch, then reads levels back or counts what the registered
// callbacks and watchers received. The bank is shared by the tests, so each one starts from
// power-on, and callbacks that were added are removed before the objects holding them go out of
// scope.
const device *port0() { return gpio_port_device(0); }

class GpioTest : public ::testing::Test {
protected:
    void SetUp() override { sim_pins_power_on(); }
    // Readiness is restored by its own call, since one test marks the port as not ready.
    void TearDown() override {
        sim_pins_power_on();
        sim_device_set_ready(port0(), true);
    }
};

// One row of the level table: how the pin is configured, what pushes on it from outside, and the
// level and conflict flag that must result.
struct LevelCase {
    const char *what;
    gpio_flags_t flags;
    int latch; // -1: left as it is
    sim_pin_drive_t drive;
    // The level a pin shows when neither an output, an outside drive nor a pull decides it.
    int floating;
    int level;
    bool conflict;
};

TEST_F(GpioTest, TheLevelFollowsTheStrongestDriverThenThePullsThenTheFloatingLevel) {
    const LevelCase cases[] = {
        {"disconnected", GPIO_DISCONNECTED, -1, SIM_PIN_FREE, 0, 0, false},
        {"floating input", GPIO_INPUT, -1, SIM_PIN_FREE, 1, 1, false},
        {"pull-up", GPIO_INPUT | GPIO_PULL_UP, -1, SIM_PIN_FREE, 0, 1, false},
        {"pull-down", GPIO_INPUT | GPIO_PULL_DOWN, -1, SIM_PIN_FREE, 1, 0, false},
        {"pressed button over pull-up", GPIO_INPUT | GPIO_PULL_UP, -1, SIM_PIN_LOW, 0, 0, false},
        {"outside high over pull-down", GPIO_INPUT | GPIO_PULL_DOWN, -1, SIM_PIN_HIGH, 0, 1, false},
        {"push-pull high", GPIO_OUTPUT_HIGH, -1, SIM_PIN_FREE, 0, 1, false},
        {"push-pull low", GPIO_OUTPUT_LOW, -1, SIM_PIN_FREE, 1, 0, false},
        {"open drain low", GPIO_OUTPUT | GPIO_OPEN_DRAIN, 0, SIM_PIN_FREE, 1, 0, false},
        {"open drain released, floating", GPIO_OUTPUT | GPIO_OPEN_DRAIN, 1, SIM_PIN_FREE, 0, 0, false},
        {"open drain released, pulled up", GPIO_OUTPUT | GPIO_OPEN_DRAIN | GPIO_PULL_UP, 1, SIM_PIN_FREE, 0, 1, false},
        {"open drain released, outside low", GPIO_OUTPUT | GPIO_OPEN_DRAIN, 1, SIM_PIN_LOW, 1, 0, false},
        {"open drain low against outside high", GPIO_OUTPUT | GPIO_OPEN_DRAIN, 0, SIM_PIN_HIGH, 0, 0, true},
        {"push-pull high forced low outside", GPIO_OUTPUT_HIGH, -1, SIM_PIN_LOW, 0, 1, true},
        {"push-pull low forced high outside", GPIO_OUTPUT_LOW, -1, SIM_PIN_HIGH, 0, 0, true},
    };
    for (const LevelCase &c : cases) {
        // Each row starts from power-on, so no latch, pull or outside drive carries over from the
        // row before.
        sim_pins_power_on();
        sim_pins_set_floating_level(c.floating);
        ASSERT_EQ(gpio_pin_configure(port0(), 5, c.flags), 0) << c.what;
        // The latch is written after configuring. Rows with -1 take their output level from the
        // flags instead.
        if (c.latch >= 0) {
            gpio_pin_set_raw(port0(), 5, c.latch);
        }
        sim_pin_drive(5, c.drive);
        sim_pin_info_t info;
        sim_pin_info(5, &info);
        // The pin's own active output beats the outside drive: push-pull high against an outside
        // low reads 1 with a conflict. A released open drain does not drive at all, so the
        // outside, the pull or the floating level decides and there is no conflict.
        EXPECT_EQ(info.level, c.level) << c.what;
        EXPECT_EQ(info.conflict, c.conflict) << c.what;
    }
}

// Collects level changes and conflict reports as text, in the order the bank makes them, so that a
// whole sequence can be compared at once. It watches from construction to destruction.
struct Recorder {
    std::vector<std::string> seen;
    // The recorder's own address is the callback argument, which is how the static functions reach
    // the list; the object must therefore stay where it was built.
    sim_pin_watcher_t watcher{level_changed, conflict, this};
    static void level_changed(void *arg, int pin, int level) {
        char name[8];
        sim_pin_name(pin, name);
        ((Recorder *)arg)->seen.push_back(std::string(name) + "=" + std::to_string(level));
    }
    static void conflict(void *arg, int, const char *drivers) {
        ((Recorder *)arg)->seen.push_back(std::string("conflict: ") + drivers);
    }
    Recorder() { sim_pins_watch(&watcher); }
    // The bank was given a pointer to a member, so it has to be withdrawn before the member is
    // gone.
    ~Recorder() { sim_pins_unwatch(&watcher); }
};

TEST_F(GpioTest, WiredPinsShareOneLevelAndAFightIsReportedOnce) {
    Recorder log;
    ASSERT_EQ(gpio_pin_configure(port0(), 29, GPIO_OUTPUT_HIGH), 0);
    ASSERT_EQ(gpio_pin_configure(port0(), 30, GPIO_INPUT | GPIO_PULL_DOWN), 0);
    // Pin 30 has only a pull-down, so the wire lets the push-pull high of pin 29 win and its level
    // rises to 1.
    sim_pin_wire(29, 30);
    EXPECT_EQ(gpio_pin_get_raw(port0(), 30), 1);
    gpio_pin_set_raw(port0(), 29, 0);
    EXPECT_EQ(gpio_pin_get_raw(port0(), 30), 0);
    // Two open-drain outputs and a pull-up make a wired AND.
    ASSERT_EQ(gpio_pin_configure(port0(), 29, GPIO_OUTPUT | GPIO_OPEN_DRAIN | GPIO_OUTPUT_INIT_HIGH), 0);
    // With both outputs released, the pull-up set here replaces the earlier pull-down and raises
    // both pins.
    ASSERT_EQ(gpio_pin_configure(port0(), 30, GPIO_OUTPUT | GPIO_OPEN_DRAIN | GPIO_PULL_UP | GPIO_OUTPUT_INIT_HIGH), 0);
    EXPECT_EQ(sim_pin_level(29), 1);
    // Either output pulling low is enough to bring the shared level down, whichever pin is read.
    gpio_pin_set_raw(port0(), 30, 0);
    EXPECT_EQ(sim_pin_level(29), 0);
    gpio_pin_set_raw(port0(), 30, 1);
    // Two push-pull outputs against each other: one report while the fight lasts.
    ASSERT_EQ(gpio_pin_configure(port0(), 29, GPIO_OUTPUT_HIGH), 0);
    // Between two wired push-pull outputs the low one decides the level, so both pins log a 0
    // before the conflict is reported.
    ASSERT_EQ(gpio_pin_configure(port0(), 30, GPIO_OUTPUT_LOW), 0);
    gpio_port_toggle_bits(port0(), 0); // nothing changes, nothing is reported again
    // Apart again, each pin follows its own output: pin 29 returns to 1, the last entry in the
    // log, while pin 30 stays at 0 and logs nothing.
    sim_pin_unwire(30);
    EXPECT_EQ(sim_pin_level(29), 1);
    EXPECT_EQ(sim_pin_level(30), 0);
    // Only changes are logged. Configuring pin 30 as a pulled-down input, for instance, leaves it
    // at 0 and adds no entry.
    const std::vector<std::string> want = {
        "P0_29=1", "P0_30=1", "P0_29=0", "P0_30=0", "P0_29=1", "P0_30=1", "P0_29=0", "P0_30=0", "P0_29=1",
        "P0_30=1", "P0_29=0", "P0_30=0", "conflict: P0_29 output 1, P0_30 output 0", "P0_29=1"};
    EXPECT_EQ(log.seen, want);
}

TEST_F(GpioTest, APortReadsTheLevelsOfItsConnectedPinsOnly) {
    // Floating high makes the check strict: a disconnected pin wrongly included would show up as a
    // set bit.
    sim_pins_set_floating_level(1);
    ASSERT_EQ(gpio_pin_configure(port0(), 3, GPIO_INPUT), 0);
    ASSERT_EQ(gpio_pin_configure(port0(), 4, GPIO_OUTPUT_HIGH), 0);
    gpio_port_value_t value = 0;
    ASSERT_EQ(gpio_port_get_raw(port0(), &value), 0);
    EXPECT_EQ(value, (1u << 3) | (1u << 4)); // every other pin floats high but is disconnected
    // With the floating level back at 0, a high on the next pin can only come from its latch.
    sim_pins_set_floating_level(0);
    EXPECT_EQ(gpio_port_set_bits_raw(gpio_port_device(1), 1u << 7), 0);
    EXPECT_FALSE(sim_pin_level(32 + 7)); // a latch does nothing on a pin that is no output
    // Plain output flags carry no initial level, so configuring keeps the latch as it was written.
    ASSERT_EQ(gpio_pin_configure(gpio_port_device(1), 7, GPIO_OUTPUT), 0);
    EXPECT_TRUE(sim_pin_level(32 + 7)); // the latch written before shows once it is one
}

TEST_F(GpioTest, ConfigurationsAreCheckedAndActiveLowPinsAreInvertedLogically) {
    // Pins of a port run from 0 to 31, so 32 is the first one out of range.
    EXPECT_EQ(gpio_pin_configure(port0(), 32, GPIO_INPUT), -OS_EINVAL);
    EXPECT_EQ(gpio_pin_configure(port0(), 1, GPIO_INPUT | GPIO_PULL_UP | GPIO_PULL_DOWN), -OS_EINVAL);
    EXPECT_EQ(gpio_pin_configure(port0(), 1, GPIO_OUTPUT | GPIO_SINGLE_ENDED), -OS_ENOTSUP);
    ASSERT_EQ(gpio_pin_configure(port0(), 1, GPIO_OUTPUT_LOW | GPIO_INPUT | GPIO_ACTIVE_LOW), 0);
    // The physical level is 0, and active low turns that into a logical 1.
    EXPECT_EQ(gpio_pin_get(port0(), 1), 1);
    // Writing a logical 1 goes through the same inversion and drives a physical 0, as the raw read
    // shows.
    gpio_pin_set(port0(), 1, 1);
    EXPECT_EQ(gpio_pin_get_raw(port0(), 1), 0);
    ASSERT_EQ(gpio_pin_configure(port0(), 1, GPIO_OUTPUT_LOW | GPIO_INPUT), 0); // inversion cleared
    EXPECT_EQ(gpio_pin_get(port0(), 1), 0);
}

TEST_F(GpioTest, FaultsRefuseConfigurationsCallbacksAndANotReadyPort) {
    // The next two configurations of pin 8 fail with this error and the third goes through.
    sim_pin_fail_configure(8, 2, -OS_EIO);
    EXPECT_EQ(gpio_pin_configure(port0(), 8, GPIO_INPUT), -OS_EIO);
    EXPECT_EQ(gpio_pin_configure(port0(), 8, GPIO_INPUT), -OS_EIO);
    EXPECT_EQ(gpio_pin_configure(port0(), 8, GPIO_INPUT), 0);
    gpio_callback cb;
    gpio_init_callback(&cb, [](const device *, gpio_callback *, gpio_port_pins_t) {}, 1u << 8);
    // Without callback support, both adding a callback and enabling an interrupt are refused;
    // configuring the pin is a separate matter.
    sim_pins_set_callback_support(0, false);
    EXPECT_EQ(gpio_add_callback(port0(), &cb), -OS_ENOSYS);
    EXPECT_EQ(gpio_pin_interrupt_configure(port0(), 8, GPIO_INT_EDGE_BOTH), -OS_ENOSYS);
    sim_pins_set_callback_support(0, true);
    EXPECT_EQ(gpio_remove_callback(port0(), &cb), -OS_EINVAL); // never added
    sim_device_set_ready(port0(), false);
    EXPECT_FALSE(device_is_ready(port0()));
    EXPECT_EQ(gpio_pin_configure(port0(), 8, GPIO_INPUT), -OS_ENODEV);
}

// A callback with counters around it. The counters are atomic because the handler may run on a
// different thread from the one that reads them.
struct Interrupts {
    gpio_callback cb;
    std::atomic<int> calls{0};
    std::atomic<uint32_t> pins{0};
    // Starts true and turns false for good at the first call made outside interrupt context. It
    // also stays true with no calls at all, so it means something only next to the call count.
    std::atomic<bool> in_isr{true};
    explicit Interrupts(gpio_port_pins_t mask) { gpio_init_callback(&cb, handler, mask); }
    static void handler(const device *, gpio_callback *cb, gpio_port_pins_t pins) {
        // The driver passes back only the embedded callback; subtracting its offset gives the
        // object around it.
        Interrupts *self = (Interrupts *)((char *)cb - offsetof(Interrupts, cb));
        self->calls++;
        // Bits accumulate over calls, so a single call for a wrong pin would remain visible.
        self->pins |= pins;
        self->in_isr = self->in_isr && k_is_in_isr();
    }
};

TEST_F(GpioTest, EdgesReachTheCallbacksOfTheirPinsInInterruptContext) {
    // The third callback listens for a pin that is never driven, to show that the mask filters.
    Interrupts both(1u << 12), rising(1u << 13), other(1u << 14);
    ASSERT_EQ(gpio_pin_configure(port0(), 12, GPIO_INPUT | GPIO_PULL_UP), 0);
    ASSERT_EQ(gpio_pin_configure(port0(), 13, GPIO_INPUT | GPIO_PULL_UP), 0);
    ASSERT_EQ(gpio_add_callback(port0(), &both.cb), 0);
    ASSERT_EQ(gpio_add_callback(port0(), &rising.cb), 0);
    ASSERT_EQ(gpio_add_callback(port0(), &other.cb), 0);
    ASSERT_EQ(gpio_pin_interrupt_configure(port0(), 12, GPIO_INT_EDGE_BOTH), 0);
    ASSERT_EQ(gpio_pin_interrupt_configure(port0(), 13, GPIO_INT_EDGE_RISING), 0);
    EXPECT_EQ(GPIO_INT_EDGE_BOTH, 0x7400000u);
    // The pull-ups hold both pins at 1, so each low and release is one falling and one rising
    // edge. Three rounds give pin 12 six interrupts and pin 13, which counts rising edges only,
    // three.
    for (int i = 0; i < 3; i++) {
        sim_pin_drive(12, SIM_PIN_LOW);
        sim_pin_drive(12, SIM_PIN_FREE);
        sim_pin_drive(13, SIM_PIN_LOW);
        sim_pin_drive(13, SIM_PIN_FREE);
    }
    EXPECT_EQ(both.calls.load(), 6);
    EXPECT_EQ(both.pins.load(), 1u << 12);
    EXPECT_TRUE(both.in_isr.load());
    EXPECT_EQ(rising.calls.load(), 3);
    EXPECT_EQ(other.calls.load(), 0);
    // Two ways of silencing a pin: pin 12 keeps its callback but loses its interrupt, while pin 13
    // keeps its interrupt but loses its callback. Neither count may move afterwards.
    ASSERT_EQ(gpio_pin_interrupt_configure(port0(), 12, GPIO_INT_DISABLE), 0);
    EXPECT_EQ(GPIO_INT_DISABLE, 0x200000u);
    ASSERT_EQ(gpio_remove_callback(port0(), &rising.cb), 0);
    sim_pin_drive(12, SIM_PIN_LOW);
    sim_pin_drive(13, SIM_PIN_LOW);
    sim_pin_drive(13, SIM_PIN_FREE);
    EXPECT_EQ(both.calls.load(), 6);
    EXPECT_EQ(rising.calls.load(), 3);
    // The callbacks are locals that the port points to, so they must be taken off before the
    // function returns.
    gpio_remove_callback(port0(), &both.cb);
    gpio_remove_callback(port0(), &other.cb);
}

TEST_F(GpioTest, ALevelInterruptWhoseLevelIsThereIsRaisedAtOnce) {
    Interrupts low(1u << 20);
    ASSERT_EQ(gpio_pin_configure(port0(), 20, GPIO_INPUT | GPIO_PULL_DOWN), 0);
    ASSERT_EQ(gpio_add_callback(port0(), &low.cb), 0);
    ASSERT_EQ(gpio_pin_interrupt_configure(port0(), 20, GPIO_INT_LEVEL_LOW), 0);
    // The pull-down had the pin at 0 before the interrupt was enabled, so no edge was needed. The
    // steady level is counted once here, not repeatedly.
    EXPECT_EQ(low.calls.load(), 1);
    gpio_remove_callback(port0(), &low.cb);
}

TEST_F(GpioTest, AChangeMadeWithInterruptsMaskedIsHandledWhenTheMaskComesOff) {
    Interrupts both(1u << 12);
    ASSERT_EQ(gpio_pin_configure(port0(), 11, GPIO_OUTPUT_LOW), 0);
    ASSERT_EQ(gpio_pin_configure(port0(), 12, GPIO_INPUT), 0);
    // Pin 11 drives pin 12 through the wire, so the test can make edges with ordinary driver
    // calls.
    sim_pin_wire(11, 12);
    ASSERT_EQ(gpio_add_callback(port0(), &both.cb), 0);
    ASSERT_EQ(gpio_pin_interrupt_configure(port0(), 12, GPIO_INT_EDGE_BOTH), 0);
    // Masks nest: each key restores the state found when it was taken. Releasing the inner one
    // leaves interrupts masked, and only the outer one lets the pending interrupt run.
    unsigned outer = irq_lock();
    unsigned inner = irq_lock();
    gpio_pin_set_raw(port0(), 11, 1);
    gpio_pin_set_raw(port0(), 11, 0); // a second edge before the first is handled: one interrupt
    irq_unlock(inner);
    EXPECT_EQ(both.calls.load(), 0);
    irq_unlock(outer);
    EXPECT_EQ(both.calls.load(), 1);
    // A change made by a handler is handled after it returns, not inside it.
    std::atomic<int> seen_inside{-1};
    // The count is 1 on entry. The write raises an edge on pin 12, but its handler has to wait, so
    // the count read inside is still 1 and becomes 2 only once this handler has returned.
    raise_interrupt([&] {
        gpio_pin_set_raw(port0(), 11, 1);
        seen_inside = both.calls.load();
    });
    EXPECT_EQ(seen_inside.load(), 1);
    EXPECT_EQ(both.calls.load(), 2);
    gpio_remove_callback(port0(), &both.cb);
}

using GpioClockTest = ManualClockTest;

TEST_F(GpioClockTest, AThreadThatBlocksWithInterruptsMaskedGetsItsPinInterrupt) {
    // This fixture handles the clock only, so the test resets the pins itself at both ends.
    sim_pins_power_on();
    // Static because the callback is a plain function pointer, and a lambda converts to one only
    // if it captures nothing.
    static k_sem woken;
    k_sem_init(&woken, 0, 1);
    gpio_callback cb;
    gpio_init_callback(&cb, [](const device *, gpio_callback *, gpio_port_pins_t) { k_sem_give(&woken); }, 1u << 2);
    ASSERT_EQ(gpio_pin_configure(port0(), 1, GPIO_OUTPUT_LOW), 0);
    ASSERT_EQ(gpio_pin_configure(port0(), 2, GPIO_INPUT), 0);
    sim_pin_wire(1, 2);
    ASSERT_EQ(gpio_add_callback(port0(), &cb), 0);
    ASSERT_EQ(gpio_pin_interrupt_configure(port0(), 2, GPIO_INT_EDGE_RISING), 0);
    // Starts nonzero, so a 0 can only come from a successful take.
    std::atomic<int> result{1};
    BoardThread masked([&] {
        // The edge is raised while masked and stays pending. Blocking in the take switches away
        // from this thread, and its mask does not hold while it sleeps, so the interrupt runs and
        // gives the semaphore. If the mask stayed in force, the wait would never end.
        unsigned key = irq_lock();
        gpio_pin_set_raw(port0(), 1, 1);
        result = k_sem_take(&woken, K_FOREVER);
        irq_unlock(key);
    });
    // The result is read only after the thread has finished, and the callback is removed only when
    // nothing can raise its pin any more.
    masked.join();
    EXPECT_EQ(result.load(), 0);
    gpio_remove_callback(port0(), &cb);
    sim_pins_power_on();
}

} // namespace
