// The simulated SPI controller as the parts that attach to it see it: frames routed by the
// chip-select levels, what the controller receives, the driver's "same record, same
// configuration" rule, and completion over board time through a poll signal.

#include <string>
#include <vector>

#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_pins.h"
#include "lib/rtos/sim_spi.h"
#include "lib/rtos/spi.h"
#include "tests/rtos/rtos_test_support.h"

namespace {

constexpr int cs_low_pin = 26;  // P0_26, selects while low
constexpr int cs_high_pin = 24; // P0_24, selects while high

// Answers each frame with its own mark and keeps what it heard.
class Recorder : public sim_spi_peripheral_t {
public:
    explicit Recorder(uint8_t reply) : reply_(reply) {}
    void select(bool active) override { edges += active ? "v" : "^"; }
    uint32_t exchange(uint32_t mosi, const sim_spi_frame_t &frame) override {
        heard.push_back((uint8_t)mosi);
        frequency = frame.frequency;
        return reply_;
    }
    std::vector<uint8_t> heard;
    std::string edges;
    uint32_t frequency = 0;

private:
    uint8_t reply_;
};

struct Watched {
    std::vector<sim_spi_transfer_t> transfers;
    static void note(void *arg, const sim_spi_transfer_t *t) { ((Watched *)arg)->transfers.push_back(*t); }
};

class SpiSimTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        sim_pins_power_on();
        sim_spi_reset();
        bus = sim_spi_bus(0);
        ASSERT_TRUE(sim_spi_attach(bus, &low_part, cs_low_pin, 0, -1));
        ASSERT_TRUE(sim_spi_attach(bus, &high_part, cs_high_pin, 1, -1));
        sim_spi_watch(&watcher);
    }
    void TearDown() override {
        sim_spi_unwatch(&watcher);
        sim_spi_reset();
        sim_pins_power_on();
        ManualClockTest::TearDown();
    }

    // One byte out, the byte received back.
    int exchange(const spi_config *config, uint8_t out) {
        uint8_t in = 0;
        spi_buf tx_buf = {&out, 1}, rx_buf = {&in, 1};
        spi_buf_set tx = {&tx_buf, 1}, rx = {&rx_buf, 1};
        int result = spi_transceive(bus, config, &tx, &rx);
        return result == 0 ? in : result;
    }

    const device *bus = nullptr;
    Recorder low_part{0xf0}, high_part{0x0f};
    Watched watched;
    sim_spi_watcher_t watcher = {Watched::note, &watched};
    spi_config config = {1000000, SPI_WORD_SET(8), 0};
};

TEST_F(SpiSimTest, FramesGoToThePartsTheirChipSelectsChoose) {
    struct {
        sim_pin_drive_t low_cs, high_cs;
        int received;
        size_t low_heard, high_heard;
    } cases[] = {
        {SIM_PIN_HIGH, SIM_PIN_LOW, 0xff, 0, 0},  // nobody drives the line: all ones
        {SIM_PIN_LOW, SIM_PIN_LOW, 0xf0, 1, 0},
        {SIM_PIN_HIGH, SIM_PIN_HIGH, 0x0f, 1, 1},
        {SIM_PIN_LOW, SIM_PIN_HIGH, 0x00, 2, 2},  // two drivers: the line is their AND
    };
    for (const auto &c : cases) {
        sim_pin_drive(cs_low_pin, c.low_cs);
        sim_pin_drive(cs_high_pin, c.high_cs);
        EXPECT_EQ(exchange(&config, 0x5a), c.received);
        EXPECT_EQ(low_part.heard.size(), c.low_heard);
        EXPECT_EQ(high_part.heard.size(), c.high_heard);
    }
    // Each part heard its chip select's edges, with the pin bank's levels as they changed.
    EXPECT_EQ(low_part.edges, "^v^v"); // selected from power-up: the pin floats low
    EXPECT_EQ(high_part.edges, "v");
}

TEST_F(SpiSimTest, ARecordGivenAgainIsTakenAsUnchanged) {
    sim_pin_drive(cs_low_pin, SIM_PIN_LOW);
    spi_config other = {4000000, SPI_WORD_SET(8) | SPI_MODE_CPOL | SPI_MODE_CPHA, 0};
    exchange(&config, 1);
    config.frequency = 2000000; // edited in place: the controller does not look again
    exchange(&config, 2);
    exchange(&other, 3);
    exchange(&config, 4); // another record: applied, with its new content
    ASSERT_EQ(watched.transfers.size(), 4u);
    const uint32_t frequencies[] = {1000000, 1000000, 4000000, 2000000};
    const bool reconfigured[] = {true, false, true, true};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(watched.transfers[i].frequency, frequencies[i]) << i;
        EXPECT_EQ(watched.transfers[i].reconfigured, reconfigured[i]) << i;
    }
    EXPECT_EQ(watched.transfers[2].operation, SPI_WORD_SET(8) | 6u);
}

TEST_F(SpiSimTest, RefusedTransfersSendNothing) {
    spi_config slow = {0, SPI_WORD_SET(8), 0}, slave = {1000000, SPI_WORD_SET(8) | SPI_OP_MODE_SLAVE, 0};
    spi_config wide = {1000000, SPI_WORD_SET(9), 0};
    EXPECT_EQ(exchange(&slow, 1), -OS_EINVAL);
    EXPECT_EQ(exchange(&slave, 1), -OS_ENOTSUP);
    EXPECT_EQ(exchange(&wide, 1), -OS_EINVAL); // a 9-bit frame takes two bytes
    sim_device_set_ready(bus, false);
    EXPECT_EQ(exchange(&config, 1), -OS_ENODEV);
    sim_device_set_ready(bus, true);
    EXPECT_TRUE(watched.transfers.empty());
}

TEST_F(SpiSimTest, ADelayedTransferSignalsFromInterruptContextWhenItsTimeHasCome) {
    sim_pin_drive(cs_low_pin, SIM_PIN_LOW);
    sim_spi_set_completion(bus, SIM_SPI_COMPLETE_AFTER, 20);
    uint8_t out[4] = {1, 2, 3, 4}, in[4] = {};
    spi_buf tx_buf = {out, 4}, rx_buf = {in, 4};
    spi_buf_set tx = {&tx_buf, 1}, rx = {&rx_buf, 1};
    k_poll_signal signal;
    k_poll_signal_init(&signal);
    ASSERT_EQ(spi_transceive_signal(bus, &config, &tx, &rx, &signal), 0);
    EXPECT_EQ(spi_transceive_signal(bus, &config, &tx, &rx, &signal), -OS_EBUSY);
    unsigned int signaled = 0;
    int result = -1;
    advance(10);
    k_poll_signal_check(&signal, &signaled, &result);
    EXPECT_EQ(signaled, 0u);
    EXPECT_EQ(low_part.heard.size(), 2u); // half the time, half the frames
    advance(10);
    k_poll_signal_check(&signal, &signaled, &result);
    EXPECT_EQ(signaled, 1u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 4), std::vector<uint8_t>(4, 0xf0));
    ASSERT_EQ(watched.transfers.size(), 1u);
    EXPECT_EQ(watched.transfers[0].start, 0);
}

TEST_F(SpiSimTest, AClockedTransferTakesTheTimeItsBitsTakeAtTheFrequency) {
    sim_pin_drive(cs_high_pin, SIM_PIN_HIGH);
    sim_spi_set_completion(bus, SIM_SPI_COMPLETE_CLOCKED, 0);
    spi_config slow = {10000, SPI_WORD_SET(8), 0}; // 8 bytes: 64 bits, 6.4 ms
    uint8_t out[8] = {};
    spi_buf tx_buf = {out, 8};
    spi_buf_set tx = {&tx_buf, 1};
    k_poll_signal signal;
    k_poll_signal_init(&signal);
    ASSERT_EQ(spi_transceive_signal(bus, &slow, &tx, nullptr, &signal), 0);
    advance(32);
    EXPECT_EQ(high_part.heard.size(), 4u);
    unsigned int signaled = 0;
    int result = -1;
    k_poll_signal_check(&signal, &signaled, &result);
    EXPECT_EQ(signaled, 0u);
    advance(32);
    k_poll_signal_check(&signal, &signaled, &result);
    EXPECT_EQ(signaled, 1u);
    ASSERT_EQ(watched.transfers.size(), 1u);
    EXPECT_EQ(watched.transfers[0].duration_ns, 6400000u);
}

} // namespace
