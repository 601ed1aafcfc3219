#include "tests/fat/fat_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fattest {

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

bool fsck_clean(const std::string &image, std::string *report) {
    CommandResult r = run("fsck.fat -n " + quote(image));
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    if (report) *report = r.out;
    return r.rc == 0 && lines == 2;
}

FRESULT write_file(FATFS *fs, const std::string &path, const std::string &data, BYTE mode) {
    FIL f;
    FRESULT res = f_open(fs, &f, path.c_str(), mode);
    if (res != FR_OK) return res;
    UINT bw = 0;
    res = f_write(&f, data.data(), UINT(data.size()), &bw);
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
    res = f_read(&f, data->data(), UINT(data->size()), &br);
    f_close(&f);
    if (res == FR_OK && br != data->size()) res = FR_INT_ERR;
    return res;
}

FRESULT list_tree(FATFS *fs, const std::string &dir, Tree *out) {
    DIR d;
    FRESULT res = f_opendir(fs, &d, dir.c_str());
    if (res != FR_OK) return res;
    FILINFO fno;
    std::vector<std::string> subdirs;
    for (;;) {
        if ((res = f_readdir(&d, &fno)) != FR_OK || !fno.fname[0]) break;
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
    f_closedir(&d);
    for (const std::string &s : subdirs)
        if (res == FR_OK) res = list_tree(fs, s, out);
    return res;
}

std::string pattern_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s) c = char(rng());
    return s;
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
