/*
 * Gives tests a scratch directory, a recursive dump of a volume into a map, and a formatter for
 * in-memory disks. format() works through a temporary FATFS of its own, so a caller's Volume still
 * has to be mounted afterwards.
 */
#include "tests/fat/fat_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fattest {

TempDir::TempDir() {
    char tmpl[] = "/tmp/fat-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
}

TempDir::~TempDir() {
    if (getenv("FAT_TEST_KEEP")) {  // for looking at a failing image by hand
        fprintf(stderr, "kept %s\n", dir_.c_str());
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

FRESULT list_tree(FATFS *fs, const std::string &dir, Tree *out) {
    DIR d;
    FRESULT res = f_opendir(fs, &d, dir.c_str());
    if (res != FR_OK) return res;
    FILINFO fno;
    std::vector<std::string> subdirs;
    for (;;) {
        if ((res = f_readdir(&d, &fno)) != FR_OK || !fno.fname[0]) break;
        // The root's own slash is dropped, so "/" and "a.txt" join to "/a.txt" and not "//a.txt".
        std::string p = (dir == "/" ? "" : dir) + "/" + fno.fname;
        if (fno.fattrib & AM_DIR) {
            (*out).emplace(p + '/', std::string(1, '/'));
            subdirs.push_back(p);
        } else {
            std::string content;
            FRESULT r = read_file(fs, p, &content);
            if (r != FR_OK) res = r;
            (*out)[p] = content;
        }
    }
    // Closed before the recursion, so one directory is open at a time however deep the tree goes.
    f_closedir(&d);
    for (const std::string &s : subdirs)
        if (res == FR_OK) res = list_tree(fs, s, out);
    return res;
}

FRESULT format(MemDisk *disk, BYTE fmt, BYTE n_fat, DWORD au_size, BYTE part, UINT n_root) {
    FATFS fs{};
    fs.drv = disk;
    fs.part = part;
    MKFS_PARM opt{fmt, n_fat, 0, n_root, au_size};
    BYTE work[512];
    return f_mkfs(&fs, &opt, work, sizeof work);
}

}  // namespace fattest
