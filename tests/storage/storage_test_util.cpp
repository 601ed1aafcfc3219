#include "tests/storage/storage_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ports/zephyr/sim/flash_sim.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/flash.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "tests/support/ketch_test_vm.h"

namespace storagetest {

CommandResult run(const std::string &cmd) {
    std::string full = "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " + cmd + " 2>&1";
    FILE *p = popen(full.c_str(), "r");
    CommandResult r{-1, {}};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool fsck_clean(const std::string &image, std::string *report) {
    CommandResult r = run("fsck.fat -n " + quote(image));
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    if (report) *report = r.out;
    return r.rc == 0 && lines == 2;
}

std::string pattern_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s) c = (char)(rng() & 0xff);
    return s;
}

FRESULT write_file(FATFS *fs, const std::string &path, const std::string &data) {
    FIL f;
    FRESULT res = f_open(fs, &f, path.c_str(), FA_WRITE | FA_CREATE_ALWAYS);
    if (res != FR_OK) return res;
    UINT bw = 0;
    res = f_write(&f, data.data(), (UINT)data.size(), &bw);
    FRESULT cr = f_close(&f);
    if (res == FR_OK && bw != data.size()) res = FR_DENIED;
    return res != FR_OK ? res : cr;
}

FRESULT read_file(FATFS *fs, const std::string &path, std::string *data) {
    FIL f;
    FRESULT res = f_open(fs, &f, path.c_str(), FA_READ);
    if (res != FR_OK) return res;
    data->assign(f_size(&f), '\0');
    UINT br = 0;
    res = f_read(&f, data->data(), (UINT)data->size(), &br);
    f_close(&f);
    if (res == FR_OK && br != data->size()) res = FR_INT_ERR;
    return res;
}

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
    for (int op = 0; op < FLASH_SIM_OP_COUNT; op++) flash_sim_fail_next((flash_sim_op_t)op, 0);
    flash_sim_reset_stats();
    port_heap_init_sized(PORT_HEAP_REGION0_BYTES, PORT_HEAP_REGION1_BYTES, false);
    supervisor_flash_forget();
}

void DriveTest::TearDown() {
    supervisor_flash_forget();
    flash_sim_close();
    if (getenv("STORAGE_TEST_KEEP")) {
        fprintf(stderr, "kept %s\n", dir_.c_str());
    } else {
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

std::string kt_test_take_console_output() {
    std::string out;
    out.swap(console_text);
    return out;
}
