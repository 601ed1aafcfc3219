// Helpers of the storage tests: a temporary drive image behind the simulated flash (the tool
// and file helpers are shared with the FAT library's tests).
#pragma once

#include <string>

#include "lib/fat/fat.h"
#include "tests/fat/fat_tools_util.h"
#include "tests/rtos/rtos_test_support.h"

namespace storagetest {

using namespace fattools;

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
