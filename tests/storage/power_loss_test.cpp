// Power loss at random points of the flash layer's work while files are written, then a new
// boot: the drive mounts, fsck.fat finds nothing an interrupted change does not explain, and
// every file whose close returned holds its data. Cuts fall anywhere (page rewrites included)
// and tear the operation they meet in each way the simulation knows, with the RAM cache and
// with only the scratch page.

#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "ports/zephyr/sim/flash_sim.h"
#include "ports/zephyr/supervisor/port_heap.h"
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

// What one operation of a dry run was: which part of the flash it went to.
enum class Target { drive_page_erase, drive_program, journal, scratch };
std::vector<Target> *write_log = nullptr;

void log_write(flash_sim_op_t op, uint32_t offset, uint32_t) {
    const uint32_t journal = LODESTONE_FLASH_AREA_SIZE - 3 * LODESTONE_FLASH_PAGE_SIZE;
    const uint32_t scratch = LODESTONE_FLASH_AREA_SIZE - LODESTONE_FLASH_PAGE_SIZE;
    write_log->push_back(offset >= scratch ? Target::scratch
                         : offset >= journal ? Target::journal
                         : op == FLASH_SIM_ERASE ? Target::drive_page_erase
                                                 : Target::drive_program);
}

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
    // A new drive; without the RAM cache the scratch page gathers every page rewrite.
    void fresh_drive(bool ram_cache) {
        reboot();
        std::filesystem::remove(image());
        flash_sim_close();
        ASSERT_TRUE(filesystem_init(true, false));
        if (!ram_cache) {
            filesystem_flush();
            while (port_malloc(16, false) != nullptr) {
            }
        }
        flash_sim_reset_stats();
    }

    // Runs the script to its end, or until a step fails (the power went).
    void run_script(unsigned seed, Files *files, std::string *touched) {
        Script s(seed);
        *files = files_on_drive();
        for (int i = 0; i < steps; i++) {
            touched->clear();
            if (s.step(&filesystem_lodestone()->fatfs, *files, touched) != FR_OK) return;
        }
        touched->clear();
    }
};

const flash_sim_tear_t tears[] = {FLASH_SIM_TEAR_HALF, FLASH_SIM_TEAR_NOTHING, FLASH_SIM_TEAR_ALL,
                                  FLASH_SIM_TEAR_RANDOM};

TEST_F(PowerLoss, ClosedFilesSurviveACutAnywhere) {
    std::map<Target, int> cuts;
    for (bool ram_cache : {true, false}) {
        for (int trial = 0; trial < 150; trial++) {
            SCOPED_TRACE(std::string(ram_cache ? "RAM cache" : "scratch page") + ", trial " + std::to_string(trial));
            unsigned seed = 500 + (unsigned)trial;
            std::vector<Target> ops;
            {
                fresh_drive(ram_cache);
                write_log = &ops;
                flash_sim_set_write_observer(log_write);
                Files files;
                std::string touched;
                run_script(seed, &files, &touched);
                flash_sim_set_write_observer(nullptr);
                ASSERT_EQ(flash_sim_stats().program_violations, 0u);
            }
            // Odd trials cut inside a page rewrite (from the page's erase to its end record),
            // where the page's other blocks exist only in the scratch page.
            std::vector<uint32_t> points;
            bool rewriting = false;
            for (uint32_t i = 0; i < ops.size(); i++) {
                rewriting = rewriting || ops[i] == Target::drive_page_erase;
                if (trial % 2 == 0 || rewriting) points.push_back(i);
                rewriting = rewriting && ops[i] != Target::journal;
            }
            ASSERT_FALSE(points.empty());
            uint32_t cut = points[std::mt19937(seed * 7 + ram_cache)() % points.size()];
            cuts[ops[cut]]++;
            fresh_drive(ram_cache);
            flash_sim_set_tear(tears[trial % std::size(tears)], seed);
            flash_sim_cut_power_after(cut + 1);
            Files files;
            std::string touched;
            run_script(seed, &files, &touched);
            ASSERT_TRUE(flash_sim_power_is_cut()) << "the cut should fall inside the script";

            reboot();
            Outcome o = check_after_cut(files, touched, image());
            ASSERT_TRUE(o.mounted);
            for (const std::string &p : o.problems) ADD_FAILURE() << p;
            EXPECT_EQ(flash_sim_stats().program_violations, 0u);
        }
    }
    printf("cuts on drive-page erases %d, other drive programs %d, journal %d, scratch page %d\n",
           cuts[Target::drive_page_erase], cuts[Target::drive_program], cuts[Target::journal], cuts[Target::scratch]);
}

} // namespace
