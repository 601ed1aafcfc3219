// Power loss at random points of the flash layer's work while files are written, then a new
// boot: the drive mounts, fsck.fat finds nothing an interrupted change does not explain, and
// every file whose close returned holds its data.
//
// The guarantee has one hole, which the test measures rather than hides: a cut between a
// page's erase and the end of its write-back loses the whole page (its other blocks are
// nowhere else on the flash). Cuts there are counted and must still leave a board that boots.

#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "ports/zephyr/sim/flash_sim.h"
#include "supervisor/flash.h"
#include "supervisor/shared/filesystem.h"
#include "tests/storage/storage_test_util.h"

using namespace storagetest;

namespace {

// What fsck.fat may report after a change was cut short (the FAT library writes data, then the
// FAT copies, then the entry; the free count last). `touched` is the object being changed.
bool tolerated(const std::string &line, const std::string &touched) {
    static const std::regex always(
        "|fsck\\.fat .*|.*: \\d+ files?, \\d+/\\d+ clusters|FATs differ but appear to be intact\\."
        "|  Using first FAT\\.|Free cluster summary wrong \\(\\d+ vs\\. really \\d+\\)|  Auto-correcting\\."
        "|Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\)\\.|Leaving filesystem unchanged\\.",
        std::regex::icase);
    static const std::regex for_touched("  File size is \\d+ bytes, cluster chain length is (> )?\\d+ bytes\\."
                                        "|  Truncating file to \\d+ bytes\\.");
    if (std::regex_match(line, always)) return true;
    bool names_touched = !touched.empty() && strcasecmp(line.c_str(), touched.c_str()) == 0;
    return names_touched || std::regex_match(line, for_touched);
}

std::vector<std::string> untolerated(const std::string &report, const std::string &touched) {
    std::vector<std::string> bad;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        if (!tolerated(line, touched)) bad.push_back(line);
    }
    return bad;
}

using Files = std::map<std::string, std::string>;

const char *const names[] = {"/boot_out.txt", "/code.py", "/lib/Long Library Name.py", "/data.bin",
                             "/sd/notes.txt"};

// The files of the script as the drive holds them now (the new drive has a code.py).
Files files_on_drive() {
    Files files;
    for (const char *name : names) {
        std::string data;
        if (read_file(&filesystem_lodestone()->fatfs, name, &data) == FR_OK) files[name] = data;
    }
    return files;
}

// One random change through the FAT library; the model takes it only when it returned.
struct Script {
    explicit Script(unsigned seed) : rng(seed) {}

    FRESULT step(FATFS *fs, Files &files, std::string *touched) {
        std::string path = names[rng() % std::size(names)];
        *touched = path;
        switch (rng() % 4) {
            case 0:
            case 1: { // write or overwrite
                std::string data = pattern_bytes(rng() % 3 ? rng() % 2000 : rng() % 12000, (unsigned)rng());
                FRESULT res = write_file(fs, path, data);
                if (res == FR_OK) files[path] = data;
                return res;
            }
            case 2: { // append
                std::string data = pattern_bytes(rng() % 700, (unsigned)rng());
                FIL f;
                FRESULT res = f_open(fs, &f, path.c_str(), FA_WRITE | FA_OPEN_APPEND);
                UINT bw = 0;
                if (res == FR_OK) res = f_write(&f, data.data(), (UINT)data.size(), &bw);
                FRESULT closed = res == FR_OK ? f_close(&f) : res;
                if (closed == FR_OK) files[path] += data;
                return closed;
            }
            default: { // remove
                FRESULT res = f_unlink(fs, path.c_str());
                if (res == FR_OK) files.erase(path);
                return res == FR_NO_FILE ? FR_OK : res;
            }
        }
    }
    std::mt19937 rng;
};

constexpr int steps = 30;

// For each flash write of a dry run: whether it fell inside a page cycle.
std::vector<bool> *write_log = nullptr;
void log_write() { write_log->push_back(port_internal_flash_in_page_cycle()); }

struct Outcome {
    bool mounted;
    std::vector<std::string> problems; // fsck findings no interruption explains, lost files
};

Outcome check_after_cut(const Files &files, const std::string &touched, const std::string &image) {
    Outcome o{filesystem_init(false, false), {}};
    if (!o.mounted) return o;
    std::string report;
    fsck_clean(image, &report);
    for (const std::string &line : untolerated(report, touched)) o.problems.push_back("fsck: " + line);
    for (const auto &[path, data] : files) {
        if (path == touched) continue; // cut while it changed: either content will do
        std::string got;
        if (read_file(&filesystem_lodestone()->fatfs, path, &got) != FR_OK || got != data) {
            o.problems.push_back("lost " + path);
        }
    }
    return o;
}

class PowerLoss : public DriveTest {
protected:
    void fresh_drive() {
        reboot();
        std::filesystem::remove(image());
        flash_sim_close();
        ASSERT_TRUE(filesystem_init(true, false));
    }
};

TEST_F(PowerLoss, ClosedFilesSurviveACutOutsideAPageCycle) {
    std::mt19937 pick(7);
    int inside_trials = 0, inside_survived = 0, inside_unmountable = 0;
    for (int trial = 0; trial < 60; trial++) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        unsigned seed = 500 + (unsigned)trial;
        std::vector<bool> inside;
        {
            fresh_drive();
            write_log = &inside;
            flash_sim_set_write_observer(log_write);
            Script s(seed);
            Files files = files_on_drive();
            std::string touched;
            for (int i = 0; i < steps; i++) ASSERT_EQ(s.step(&filesystem_lodestone()->fatfs, files, &touched), FR_OK);
            flash_sim_set_write_observer(nullptr);
        }
        // Even trials cut anywhere; odd ones only where no page cycle is open.
        std::vector<uint32_t> points;
        for (uint32_t i = 0; i < inside.size(); i++) {
            if (trial % 2 == 0 || !inside[i]) points.push_back(i);
        }
        ASSERT_FALSE(points.empty());
        uint32_t cut = points[pick() % points.size()];
        fresh_drive();
        flash_sim_cut_power_after(cut + 1);
        Script s(seed);
        Files files = files_on_drive();
        std::string touched;
        for (int i = 0; i < steps; i++) {
            if (s.step(&filesystem_lodestone()->fatfs, files, &touched) != FR_OK) break;
            touched.clear();
        }
        ASSERT_TRUE(flash_sim_power_is_cut()) << "the cut should fall inside the script";

        reboot();
        Outcome o = check_after_cut(files, touched, image());
        if (inside[cut]) {
            inside_trials++;
            inside_survived += o.mounted && o.problems.empty();
            inside_unmountable += !o.mounted;
            // The page is lost; what is asked is a board that boots (onto a new drive if need be).
            reboot();
            EXPECT_TRUE(filesystem_init(true, false));
            continue;
        }
        ASSERT_TRUE(o.mounted);
        for (const std::string &p : o.problems) ADD_FAILURE() << p;
    }
    printf("cuts inside a page cycle: %d, of which %d left every closed file intact and %d left no volume\n",
           inside_trials, inside_survived, inside_unmountable);
}

} // namespace
