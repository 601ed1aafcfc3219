// Helpers shared by the FAT library's tests: shell commands, temporary images, whole-file
// access and a recursive listing through the library.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib/fat/fat.h"
#include "tests/fat/test_disk.h"

namespace fattest {

struct CommandResult {
    int rc;
    std::string out;  // stdout and stderr together
};
CommandResult run(const std::string &cmd);
std::string quote(const std::string &s);

// A directory under /tmp removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// fsck.fat -n passes: exit 0 and nothing beyond the version line and the summary line.
bool fsck_clean(const std::string &image, std::string *report);

FRESULT write_file(FATFS *fs, const std::string &path, const std::string &data, BYTE mode = FA_WRITE | FA_CREATE_ALWAYS);
FRESULT read_file(FATFS *fs, const std::string &path, std::string *data);

// Every object under `dir`, by absolute path; directories map to "/" and end in "/".
using Tree = std::map<std::string, std::string>;
FRESULT list_tree(FATFS *fs, const std::string &dir, Tree *out);

std::string pattern_bytes(size_t n, unsigned seed);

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
