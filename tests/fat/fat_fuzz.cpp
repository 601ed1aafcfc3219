// Fuzz target: mounts a mutated image, walks it, reads files, then changes it and walks it
// again. Faults are crashes, hangs, sanitizer reports and writes outside the volume.
//
// Input: byte 0 flags (bit 0: use partition 1, bit 1: make changes), bytes 1-3 the disk size
// in sectors, then records of a 3-byte sector number and 512 bytes of content. Sectors not
// given read as zeros, so a large FAT32 volume fits in a few kilobytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fat/test_disk.h"

namespace {

constexpr int kMaxObjects = 48;
constexpr int kMaxDepth = 6;

struct Walk {
    FATFS *fs;
    int objects = 0;
    char buf[4096];
};

void touch_file(Walk &w, const std::string &path) {
    FIL f;
    if (f_open(w.fs, &f, path.c_str(), FA_READ) != FR_OK) return;
    UINT br;
    f_read(&f, w.buf, sizeof w.buf, &br);
    f_lseek(&f, f_size(&f) / 2);
    f_read(&f, w.buf, 100, &br);
    DWORD map[8] = {8};
    f.cltbl = map;
    if (f_lseek(&f, CREATE_LINKMAP) == FR_OK) {
        f_lseek(&f, f_size(&f) ? f_size(&f) - 1 : 0);
        f_read(&f, w.buf, 10, &br);
    }
    f_close(&f);
}

void walk(Walk &w, const std::string &dir, int depth) {
    DIR d;
    if (f_opendir(w.fs, &d, dir.c_str()) != FR_OK) return;
    FILINFO fno;
    while (w.objects < kMaxObjects && f_readdir(&d, &fno) == FR_OK && fno.fname[0]) {
        w.objects++;
        if (strnlen(fno.fname, sizeof fno.fname) == sizeof fno.fname || strnlen(fno.altname, sizeof fno.altname) == sizeof fno.altname) {
            fprintf(stderr, "unterminated name\n");
            abort();
        }
        std::string path = (dir == "/" ? "" : dir) + "/" + fno.fname;
        FILINFO st;
        f_stat(w.fs, path.c_str(), &st);
        if (fno.fattrib & AM_DIR) {
            if (depth < kMaxDepth) walk(w, path, depth + 1);
        } else {
            touch_file(w, path);
        }
    }
    f_closedir(&d);
}

void explore(FATFS *fs) {
    Walk w{fs};
    walk(w, "/", 0);
    DWORD nfree;
    f_getfree(fs, &nfree);
    char label[34], cwd[128];
    DWORD vsn;
    f_getlabel(fs, label, &vsn);
    DIR d;
    FILINFO fno;
    if (f_findfirst(fs, &d, &fno, "/", "*") == FR_OK) {
        while (fno.fname[0] && !(fno.fattrib & AM_DIR) && f_findnext(&d, &fno) == FR_OK) {
        }
        if (fno.fname[0] && f_chdir(fs, fno.fname) == FR_OK) {
            f_getcwd(fs, cwd, sizeof cwd);
            f_chdir(fs, "..");
        }
        f_closedir(&d);
    }
}

void change(FATFS *fs) {
    static char data[6000];
    FIL f;
    UINT bw;
    if (f_open(fs, &f, "/fuzz new file.txt", FA_WRITE | FA_CREATE_ALWAYS) == FR_OK) {
        f_write(&f, data, sizeof data, &bw);
        f_lseek(&f, 20000);
        f_write(&f, "end", 3, &bw);
        f_close(&f);
    }
    f_mkdir(fs, "/fz");
    DIR d;
    FILINFO fno;
    std::string first, second;
    if (f_opendir(fs, &d, "/") == FR_OK) {
        for (int i = 0; i < 8 && f_readdir(&d, &fno) == FR_OK && fno.fname[0]; i++) {
            if (i == 0) first = std::string("/") + fno.fname;
            if (i == 1) second = std::string("/") + fno.fname;
        }
        f_closedir(&d);
    }
    if (!first.empty()) f_rename(fs, first.c_str(), "/fz/Renamed Object");
    if (!second.empty()) {
        if (f_open(fs, &f, second.c_str(), FA_WRITE | FA_READ) == FR_OK) {
            f_write(&f, data, 700, &bw);
            f_lseek(&f, 300);
            f_truncate(&f);
            f_close(&f);
        }
        f_unlink(fs, second.c_str());
    }
    f_rename(fs, "/fz", "/fz/inside");
    f_setlabel(fs, "FUZZED");
    f_unlink(fs, "/fz/Renamed Object");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    LBA_t sectors = LBA_t(data[1]) | LBA_t(data[2]) << 8 | LBA_t(data[3]) << 16;
    if (sectors < 4) return 0;
    SparseDisk disk(sectors);
    for (size_t at = 4; at + 3 < size; at += 3 + 512) {
        BYTE sector[512] = {};
        size_t n = size - at - 3 < 512 ? size - at - 3 : 512;
        memcpy(sector, data + at + 3, n);
        LBA_t s = LBA_t(data[at]) | LBA_t(data[at + 1]) << 8 | LBA_t(data[at + 2]) << 16;
        if (s < sectors) disk.store(sector, s);
    }
    disk.allowed_end = 0;  // mounting and reading never write
    FATFS fs{};
    fs.drv = &disk;
    fs.part = data[0] & 1;
    if (f_mount(&fs) == FR_OK) {
        explore(&fs);
        if (data[0] & 2) {
            // Writes stay inside the volume: its FATs, its directories, its clusters.
            disk.allowed_first = fs.volbase;
            disk.allowed_end = fs.database + (fs.n_fatent - 2) * fs.csize;
            change(&fs);
            explore(&fs);
        }
        f_umount(&fs);
    }
    if (disk.stray_write) {
        fprintf(stderr, "write outside the volume\n");
        abort();
    }
    return 0;
}
