// Helpers of the FAT library's tests: temporary directories, a recursive listing through the
// library and in-memory volumes (the shared tool and file helpers come from fat_tools_util.h).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib/fat/fat.h"
#include "tests/fat/fat_tools_util.h"
#include "tests/fat/test_disk.h"

namespace fattest {

using namespace fattools;

// The board's drive: the flash area less its journal and scratch pages.
constexpr size_t kDriveSectors = 16296;

// A directory under /tmp removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Every object under `dir`, by absolute path; directories map to "/" and end in "/".
using Tree = std::map<std::string, std::string>;
FRESULT list_tree(FATFS *fs, const std::string &dir, Tree *out);

// A mounted volume over an in-memory disk.
struct Volume {
    explicit Volume(MemDisk d, BYTE part = 0) : disk(std::move(d)) {
        fs.drv = &disk;
        fs.part = part;
    }
    FRESULT mount() { return f_mount(&fs); }
    MemDisk disk;
    FATFS fs{};
};

FRESULT format(MemDisk *disk, BYTE fmt, BYTE n_fat = 0, DWORD au_size = 0, BYTE part = 0, UINT n_root = 0);

}  // namespace fattest
