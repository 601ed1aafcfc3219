/*
 * Gives each storage test its own temporary drive image and puts the flash simulation, the port
 * heap and the flash layer's RAM state back to a known start. Set-up points the simulation at the
 * image; reboot drops what was in RAM and restores power but leaves the image, so the next
 * filesystem_init meets what had been written.
 */
#include "tests/storage/storage_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ports/zephyr/sim/flash_sim.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/flash.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "tests/support/ketch_test_vm.h"

namespace storagetest {

void DriveTest::SetUp() {
    ManualClockTest::SetUp();
    port_init();
    background_callback_reset();
    char tmpl[] = "/tmp/storage-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    flash_sim_close();
    static std::string image_path; // the simulation keeps the pointer
    image_path = image();
    flash_sim_set_image_path(image_path.c_str());
    flash_sim_restore_power();
    flash_sim_set_strict(true);
    flash_sim_set_tear(FLASH_SIM_TEAR_HALF, 0);
    flash_sim_set_write_observer(nullptr);
    for (int op = 0; op < FLASH_SIM_OP_COUNT; op++) flash_sim_fail_next((flash_sim_op_t)op, 0);
    flash_sim_reset_stats();
    port_heap_init_sized(PORT_HEAP_REGION0_BYTES, PORT_HEAP_REGION1_BYTES, false);
    supervisor_flash_forget();
}

void DriveTest::TearDown() {
    supervisor_flash_forget();
    flash_sim_close();
    // Any value keeps the directory, even an empty one, since getenv then returns non-null.
    if (getenv("STORAGE_TEST_KEEP")) {
        fprintf(stderr, "kept %s\n", dir_.c_str());
    } else {
        // With an error_code a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ManualClockTest::TearDown();
}

void DriveTest::reboot() {
    supervisor_flash_forget();
    flash_sim_restore_power();
    port_heap_init_sized(PORT_HEAP_REGION0_BYTES, PORT_HEAP_REGION1_BYTES, false);
}

} // namespace storagetest

// The console of these tests: collected, so a test can look at what went there.
namespace {
std::string console_text;
}

void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) { console_text.append(str, len); }

// The swap empties the collected text, so each call returns what was printed since the one before.
std::string kt_test_take_console_output() {
    std::string out;
    out.swap(console_text);
    return out;
}
