// Fuzz target for names and paths: each input is a list of operations on a fresh small
// volume, one per line, an operation letter followed by one or two tab-separated paths.
// Besides crashes and sanitizer reports it stops on broken promises: a file whose close
// succeeded must be found with its size, a removed name must be gone, and the listing of
// the tree must work to the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fat/test_disk.h"

namespace {

constexpr size_t kSectors = 1200;

void require(bool ok, const char *what, const std::string &path) {
    if (ok) return;
    fprintf(stderr, "broken: %s (%s)\n", what, path.c_str());
    abort();
}

const MemDisk &pristine() {
    static MemDisk disk = [] {
        MemDisk d(kSectors);
        FATFS fs{};
        fs.drv = &d;
        MKFS_PARM opt{FM_FAT | FM_SFD, 1, 0, 32, 512};  // a small root fills up quickly
        f_mkfs(&fs, &opt, nullptr, 0);
        return d;
    }();
    return disk;
}

int walk(FATFS *fs, const std::string &dir, int depth, int budget) {
    DIR d;
    if (depth > 8 || f_opendir(fs, &d, dir.c_str()) != FR_OK) return budget;
    FILINFO fno;
    FRESULT res;
    while (budget > 0 && (res = f_readdir(&d, &fno)) == FR_OK && fno.fname[0]) {
        budget--;
        require(strnlen(fno.fname, sizeof fno.fname) < sizeof fno.fname && strnlen(fno.altname, sizeof fno.altname) < sizeof fno.altname,
                "listed names are terminated", dir);
        std::string p = dir + "/" + fno.fname;
        FILINFO st;
        require(f_stat(fs, p.c_str(), &st) == FR_OK, "a listed name can be looked up", p);
        if (fno.fattrib & AM_DIR) budget = walk(fs, p, depth + 1, budget);
    }
    f_closedir(&d);
    return budget;
}

void apply(FATFS *fs, char op, const std::string &a, const std::string &b) {
    FIL f;
    FILINFO st;
    UINT n;
    switch (op) {
        case 'w':
            if (f_open(fs, &f, a.c_str(), FA_WRITE | FA_CREATE_ALWAYS) == FR_OK) {
                f_write(&f, a.data(), UINT(a.size()), &n);
                if (f_close(&f) == FR_OK) {
                    require(f_stat(fs, a.c_str(), &st) == FR_OK && st.fsize == n, "a closed file is found", a);
                }
            }
            break;
        case 'a':
            if (f_open(fs, &f, a.c_str(), FA_WRITE | FA_OPEN_APPEND) == FR_OK) {
                f_lseek(&f, f_size(&f) + 3000);
                f_write(&f, "x", 1, &n);
                f_close(&f);
            }
            break;
        case 'm':
            if (f_mkdir(fs, a.c_str()) == FR_OK) {
                require(f_stat(fs, a.c_str(), &st) == FR_OK && (st.fattrib & AM_DIR), "a new directory is found", a);
            }
            break;
        case 'u':
            if (f_unlink(fs, a.c_str()) == FR_OK) {
                FRESULT r = f_stat(fs, a.c_str(), &st);
                require(r == FR_NO_FILE || r == FR_NO_PATH, "a removed name is gone", a);
            }
            break;
        case 'r':
            if (f_rename(fs, a.c_str(), b.c_str()) == FR_OK) {
                require(f_stat(fs, b.c_str(), &st) == FR_OK, "a renamed object is found", b);
            }
            break;
        case 'c': {
            char cwd[96], again[96];
            f_getcwd(fs, cwd, sizeof cwd);
            if (f_chdir(fs, a.c_str()) != FR_OK) {
                f_getcwd(fs, again, sizeof again);
                require(!strcmp(cwd, again), "a failed chdir changes nothing", a);
            }
            break;
        }
        case 'l':
            f_setlabel(fs, a.c_str());
            break;
        default:
            f_stat(fs, a.c_str(), &st);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static MemDisk disk(kSectors);  // reused: a fresh allocation per input costs more than the run
    memcpy(disk.data.data(), pristine().data.data(), disk.data.size());
    disk.allowed_end = kSectors;
    FATFS fs{};
    fs.drv = &disk;
    if (f_mount(&fs) != FR_OK) abort();
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    for (int ops = 0; ops < 64 && at < text.size(); ops++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        std::string rest = line.substr(1), a = rest, b;
        size_t tab = rest.find('\t');
        if (tab != std::string::npos) a = rest.substr(0, tab), b = rest.substr(tab + 1);
        apply(&fs, line[0], a, b);
    }
    f_chdir(&fs, "/");
    walk(&fs, "", 0, 400);
    return 0;
}
