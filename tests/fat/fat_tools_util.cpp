/*
 * Runs the outside tools through the shell and moves whole files through the FAT library. Command
 * lines go out through run(), with quote() protecting paths, and write_file() and read_file() turn
 * a short transfer into an error, so FR_OK means the whole file.
 */
#include "tests/fat/fat_tools_util.h"

#include <sys/wait.h>

#include <cstdio>
#include <random>

namespace fattools {

CommandResult run(const std::string &cmd) {
    std::string full = "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " + cmd + " 2>&1";
    FILE *p = popen(full.c_str(), "r");
    // An rc of -1 means the shell could not be started or did not exit normally.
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
    // A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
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
    // The generator's sequence is fixed by the standard, so expected contents can be made again
    // from size and seed.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s) c = char(rng());
    return s;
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

} // namespace fattools
