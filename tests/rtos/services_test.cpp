// The diagnostic console and logging, hardware information, the entropy source, the device
// registry and reboot requests.

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "lib/rtos/device.h"
#include "lib/rtos/hwinfo.h"
#include "lib/rtos/log.h"
#include "lib/rtos/random.h"
#include "lib/rtos/reboot.h"
#include "tests/rtos/rtos_test_support.h"

// The name given here is the one that the expected log line carries after its level.
LOG_MODULE_REGISTER(busio_uart);

namespace {

// Collects what the diagnostic console printed while it lived.
class OsLogCapture {
public:
    // The former descriptor is kept so that text() can give the console back to it.
    OsLogCapture() {
        EXPECT_EQ(pipe(fds_), 0);
        previous_ = sim_log_fd();
        sim_log_set_fd(fds_[1]);
    }
    // Ends the capture, so call it once, after the last output. Nothing empties the pipe before
    // this, so what is captured has to fit into the pipe's buffer or the printing would block.
    std::string text() {
        sim_log_set_fd(previous_);
        // Until the write end is closed, read would wait for more data and the loop below would
        // never see the end of the stream.
        close(fds_[1]);
        std::string all;
        char chunk[256];
        ssize_t n;
        while ((n = read(fds_[0], chunk, sizeof chunk)) > 0) {
            all.append(chunk, (size_t)n);
        }
        close(fds_[0]);
        return all;
    }

private:
    int fds_[2];
    int previous_;
};

TEST(OsLog, PrintkAndModuleLogLinesAreExact) {
    OsLogCapture capture;
    printk("Init heap at %p - %p with size %d\n", (void *)0x20000000, (void *)0x20018000, 98304);
    LOG_ERR("Failed to set UART IRQ callback: %d", -88);
    LOG_DBG("not shown at the default level");
    // 600 characters exceed a single 256-byte chunk, so the reader has to join several, and printk
    // must not cut the line short.
    std::string long_line(600, 'x');
    printk("%s\n", long_line.c_str());
    // The debug line is absent here because the whole text is compared: one extra line would fail
    // the test.
    std::string expected = "Init heap at 0x20000000 - 0x20018000 with size 98304\n"
                           "<err> busio_uart: Failed to set UART IRQ callback: -88\n";
    expected.append(long_line).append("\n");
    EXPECT_EQ(capture.text(), expected);
}

TEST(HardwareInfo, FixedIdByDefaultSettableAndFailing) {
    uint8_t first[32] = {}, second[32] = {};
    // The return value is the number of bytes written, 16 in a buffer of 32. A smaller buffer gets
    // just the leading bytes, as the 4-byte call below checks.
    ASSERT_EQ(hwinfo_get_device_id(first, sizeof first), 16);
    ASSERT_EQ(hwinfo_get_device_id(second, sizeof second), 16);
    EXPECT_EQ(memcmp(first, second, 32), 0);
    uint8_t part[4];
    EXPECT_EQ(hwinfo_get_device_id(part, sizeof part), 4);
    EXPECT_EQ(memcmp(part, first, 4), 0);

    const uint8_t mine[3] = {1, 2, 3};
    sim_hwinfo_set_device_id(mine, sizeof mine);
    EXPECT_EQ(hwinfo_get_device_id(second, sizeof second), 3);
    // The error is set as a positive code and returned negated. Zero switches it off again.
    sim_hwinfo_set_device_id_error(OS_EIO);
    EXPECT_EQ(hwinfo_get_device_id(second, sizeof second), -OS_EIO);
    sim_hwinfo_set_device_id_error(0);
    // The identifier is state of the whole process, so the default bytes saved in first are put
    // back for later tests.
    sim_hwinfo_set_device_id(first, 16);

    uint32_t cause = 0;
    ASSERT_EQ(hwinfo_get_reset_cause(&cause), 0);
    EXPECT_EQ(cause, (uint32_t)RESET_POR);
    // Reset causes are bit flags, so two can be reported together.
    sim_hwinfo_set_reset_cause(RESET_WATCHDOG | RESET_PIN);
    ASSERT_EQ(hwinfo_get_reset_cause(&cause), 0);
    EXPECT_EQ(cause, (uint32_t)(RESET_WATCHDOG | RESET_PIN));
    sim_hwinfo_set_reset_cause_error(OS_ENOSYS);
    EXPECT_EQ(hwinfo_get_reset_cause(&cause), -OS_ENOSYS);
    sim_hwinfo_set_reset_cause_error(0);
    sim_hwinfo_set_reset_cause(RESET_POR);
}

TEST(Entropy, SeededAndRepeatableAndCanFail) {
    // Reseeds before every draw, so equal seeds must give equal bytes. The odd length of 13 leaves
    // a remainder if the source works in words.
    auto draw = [](uint64_t seed) {
        sim_random_seed(seed);
        std::vector<uint8_t> bytes(13);
        EXPECT_EQ(sys_csrand_get(bytes.data(), bytes.size()), 0);
        return bytes;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
    sim_random_set_error(OS_EIO);
    // The marker value must survive the failing call, which shows that no partial output is
    // written.
    uint8_t byte = 0x5a;
    EXPECT_EQ(sys_csrand_get(&byte, 1), -OS_EIO);
    EXPECT_EQ(byte, 0x5a);
    sim_random_set_error(0);
}

// Two devices of this test program: one that starts, one whose initialisation fails.
std::atomic<int> good_inits{0};
// The comma expression counts the call and then returns 0 for success, so the test can tell how
// often initialisation ran.
int good_init(const device *) { return ++good_inits, 0; }
int bad_init(const device *) { return -OS_EIO; }
int sample_api = 42;
DEVICE_DEFINE(test_good_device, "TEST_GOOD", good_init, nullptr, nullptr, &sample_api);
DEVICE_DEFINE(test_bad_device, "TEST_BAD", bad_init, nullptr, nullptr, nullptr);

TEST(DeviceModel, LookupReadinessAndOneInitialisation) {
    EXPECT_EQ(device_get_binding("TEST_GOOD"), DEVICE_GET(test_good_device));
    // Lookup by name does not depend on readiness: the device whose initialisation failed is still
    // found and is refused only by device_is_ready.
    EXPECT_EQ(device_get_binding("TEST_BAD"), &test_bad_device);
    EXPECT_EQ(device_get_binding("NO_SUCH"), nullptr);
    EXPECT_TRUE(device_is_ready(&test_good_device));
    EXPECT_TRUE(device_is_ready(&test_good_device));
    // Two lookups and two readiness checks have passed by now, and the count must still be 1.
    EXPECT_EQ(good_inits.load(), 1);
    EXPECT_EQ(*(const int *)test_good_device.api, 42);
    EXPECT_FALSE(device_is_ready(&test_bad_device));
    EXPECT_FALSE(device_is_ready(nullptr));
    // The override lasts until it is changed, so the device is made ready again before the test
    // ends.
    sim_device_set_ready(&test_good_device, false);
    EXPECT_FALSE(device_is_ready(&test_good_device));
    sim_device_set_ready(&test_good_device, true);
    EXPECT_TRUE(device_is_ready(&test_good_device));
}

std::atomic<int> reboot_type{-1};

// Runs on the thread that asked for the reboot. Aborting that thread keeps sys_reboot from
// returning to its caller. The type goes into a global because the handler has no other argument
// to carry state.
void record_reboot_and_stop(int type) {
    reboot_type = type;
    k_thread_abort(k_current_get());
}

TEST(Reboot, GoesToTheHandlerAndNoinitRamStays) {
    sim_set_reboot_handler(record_reboot_and_stop);
    uint32_t *noinit = sim_noinit_ram();
    // A recognisable value is stored before the reboot; afterwards both the address and the
    // content must be the same.
    noinit[0] = 0x5a0011a5;
    std::atomic<bool> after{false};
    {
        // The scope's end joins the thread. The join has to succeed for an aborted thread too, or
        // the test could not go on to its checks.
        BoardThread board([&] {
            sys_reboot(SYS_REBOOT_WARM);
            after = true;
        });
    }
    EXPECT_EQ(reboot_type.load(), SYS_REBOOT_WARM);
    EXPECT_FALSE(after.load());
    EXPECT_EQ(sim_noinit_ram(), noinit);
    EXPECT_EQ(noinit[0], 0x5a0011a5u);
    // Takes this test's handler out, so that a later reboot request in the same process does not
    // abort its thread here.
    sim_set_reboot_handler(nullptr);
}

} // namespace
