// Helpers of the storage tests: shell commands for the FAT oracles, a temporary drive image
// behind the simulated flash, and whole-file access through the FAT library.
#pragma once

#include <string>

#include "lib/fat/fat.h"
#include "tests/rtos/rtos_test_support.h"

namespace storagetest {

struct CommandResult {
    int rc;
    std::string out; // standard output and error together
};
CommandResult run(const std::string &cmd);
std::string quote(const std::string &s);

// fsck.fat -n finds nothing: exit 0 and only its version and summary lines.
bool fsck_clean(const std::string &image, std::string *report);

std::string pattern_bytes(size_t n, unsigned seed);
FRESULT write_file(FATFS *fs, const std::string &path, const std::string &data);
FRESULT read_file(FATFS *fs, const std::string &path, std::string *data);

// A fresh, erased flash image in a temporary directory, on a manual clock with the port set up.
// reboot() is what a reset does to the drive: RAM is lost, the flash keeps what was written.
class DriveTest : public ManualClockTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void reboot();
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string image() const { return path("drive.img"); }

private:
    std::string dir_;
};

} // namespace storagetest
