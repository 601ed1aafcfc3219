// Helpers that the FAT library's tests and the drive's tests share: shell commands for the
// outside tools (mtools, fsck.fat), test data, and whole-file access through the FAT library.
// Nothing here brings a disk: each test program has its own.
#pragma once

#include <string>

#include "lib/fat/fat.h"

namespace fattools {

struct CommandResult {
    int rc;
    std::string out; // stdout and stderr together
};
CommandResult run(const std::string &cmd);
std::string quote(const std::string &s);

// fsck.fat -n passes: exit 0 and nothing beyond the version line and the summary line.
bool fsck_clean(const std::string &image, std::string *report);

std::string pattern_bytes(size_t n, unsigned seed);

FRESULT write_file(FATFS *fs, const std::string &path, const std::string &data, BYTE mode = FA_WRITE | FA_CREATE_ALWAYS);
FRESULT read_file(FATFS *fs, const std::string &path, std::string *data);

} // namespace fattools
