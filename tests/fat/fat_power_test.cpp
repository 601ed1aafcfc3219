// Power loss at the block layer: the device stops taking writes after a random number of
// sectors. After power returns, the volume mounts, every file whose close returned before the
// cut holds its data, the object being changed at the cut is either as before or as after,
// and fsck.fat finds nothing beyond what an interrupted change may leave (see kTolerated).
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <sstream>

#include "tests/fat/fat_test_util.h"

using namespace fattest;

namespace {

// fsck.fat findings an interrupted change may leave behind: copies of the FAT written one
// after the other, a free count written after the FAT, clusters allocated or freed before
// the entry that names them was written, a file being written whose chain already holds
// more clusters than its recorded size, and a file being renamed that shows under both names
// (the new entry is written before the old one goes, so its data never loses its last name).
// Patterns match whole lines: '#' stands for a number, a final '*' for any rest.
const char *const kTolerated[] = {
    "fsck.fat *",
    "FATs differ but appear to be intact.",
    "  Using first FAT.",
    "Free cluster summary wrong (# vs. really #)",
    "  Auto-correcting.",
    "Reclaimed # unused cluster (# bytes).",
    "Reclaimed # unused clusters (# bytes).",
    "Leaving filesystem unchanged.",
};
const char *const kToleratedForTouched[] = {
    "  File size is # bytes, cluster chain length is > # bytes.",
    "  Truncating file to # bytes.",
};
const char *const kToleratedForRename[] = {
    "  share clusters.",
    "  Truncating second to 0 bytes.",
    "  File size is # bytes, cluster chain length is 0 bytes.",
};

bool matches(const char *line, const char *pat) {
    for (; *pat; pat++) {
        if (*pat == '*' && !pat[1]) return true;
        if (*pat == '#') {
            if (!isdigit(static_cast<unsigned char>(*line))) return false;
            while (isdigit(static_cast<unsigned char>(*line))) line++;
        } else if (*line++ != *pat) {
            return false;
        }
    }
    return !*line;
}

bool summary_line(const std::string &line) {  // "IMAGE: N files, N/N clusters"
    size_t k = line.rfind(": ");
    return k != std::string::npos && (matches(line.c_str() + k, ": # files, #/# clusters") ||
                                      matches(line.c_str() + k, ": # file, #/# clusters"));
}

std::string fold_name(std::string s) {
    for (char &c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool matches_any(const std::string &line, const char *const *patterns, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (matches(line.c_str(), patterns[i])) return true;
    return false;
}

// The lines of an fsck.fat report that no interrupted change explains.
std::vector<std::string> untolerated(const std::string &report, const std::vector<std::string> &touched) {
    std::set<std::string> names;
    for (const std::string &t : touched) names.insert(fold_name(t));
    bool renaming = touched.size() == 2;
    std::vector<std::string> bad;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        std::string object = line.size() > 5 && line.compare(line.size() - 5, 5, "  and") == 0 ? line.substr(0, line.size() - 5) : line;
        bool ok = line.empty() || summary_line(line) || matches_any(line, kTolerated, std::size(kTolerated)) ||
                  (line[0] == '/' && names.count(fold_name(object))) ||
                  matches_any(line, kToleratedForTouched, std::size(kToleratedForTouched)) ||
                  (renaming && matches_any(line, kToleratedForRename, std::size(kToleratedForRename)));
        if (!ok) bad.push_back(line);
    }
    return bad;
}

struct State {
    std::map<std::string, std::string> files;
    std::set<std::string> dirs;
};

// One scripted change; `touched` names the paths whose state the change may leave half-way.
struct Script {
    explicit Script(unsigned seed) : rng(seed) {}

    FRESULT step(FATFS *fs, State &st, std::vector<std::string> *touched) {
        static const char *const names[] = {"a.txt", "Long File Name.bin", "c", "Data File.dat", "e.py"};
        std::string dir = st.dirs.empty() || rng() % 2 ? "" : *std::next(st.dirs.begin(), long(rng() % st.dirs.size()));
        std::string path = dir + "/" + names[rng() % std::size(names)];
        std::string data = pattern_bytes(rng() % 3 ? rng() % 3000 : rng() % 20000, unsigned(rng()));
        touched->assign({path});
        // The model takes the change first: on failure it says what the change meant to do.
        switch (rng() % 6) {
            case 0:
            case 1:  // write or overwrite
                st.files[path] = data;
                return write_file(fs, path, data);
            case 2:  // append
                if (!st.files.count(path)) return FR_OK;
                st.files[path] += data;
                return write_file(fs, path, data, FA_WRITE | FA_OPEN_APPEND);
            case 3:  // remove a file
                if (!st.files.count(path)) return FR_OK;
                st.files.erase(path);
                return f_unlink(fs, path.c_str());
            case 4: {  // rename a file into the root
                if (!st.files.count(path)) return FR_OK;
                std::string to = "/moved " + std::to_string(rng() % 1000);
                if (st.files.count(to)) return FR_OK;
                touched->push_back(to);
                st.files[to] = st.files[path];
                st.files.erase(path);
                return f_rename(fs, path.c_str(), to.c_str());
            }
            default: {  // a directory
                if (st.dirs.size() >= 4) return FR_OK;
                std::string d = "/dir " + std::to_string(st.dirs.size());
                touched->assign({d});
                st.dirs.insert(d);
                return f_mkdir(fs, d.c_str());
            }
        }
    }
    std::mt19937 rng;
};

constexpr int kSteps = 40;

struct PowerCase {
    const char *name;
    size_t sectors;
    BYTE fmt, n_fat;
    DWORD au;
};

class PowerLoss : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerLoss, ClosedFilesSurviveAndFsckFindsOnlyInterruptedWork) {
    const PowerCase c = GetParam();
    TempDir tmp;
    std::mt19937 pick(99);
    for (int trial = 0; trial < 25; trial++) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        unsigned seed = unsigned(1000 + trial);
        // A dry run counts the writes of the script; the real run loses power inside it.
        long total;
        {
            Volume dry{MemDisk(c.sectors)};
            ASSERT_EQ(format(&dry.disk, c.fmt, c.n_fat, c.au), FR_OK);
            ASSERT_EQ(dry.mount(), FR_OK);
            long start = dry.disk.writes;
            Script s(seed);
            State st;
            std::vector<std::string> touched;
            for (int i = 0; i < kSteps; i++) ASSERT_EQ(s.step(&dry.fs, st, &touched), FR_OK);
            total = dry.disk.writes - start;
        }
        Volume v{MemDisk(c.sectors)};
        ASSERT_EQ(format(&v.disk, c.fmt, c.n_fat, c.au), FR_OK);
        ASSERT_EQ(v.mount(), FR_OK);
        v.disk.write_budget = long(pick() % total);
        Script s(seed);
        State before, after;
        std::vector<std::string> touched;
        for (int i = 0; i < kSteps; i++) {
            after = before;
            if (s.step(&v.fs, after, &touched) != FR_OK) break;
            before = after;
            touched.clear();
        }
        ASSERT_FALSE(touched.empty()) << "the cut should fall inside the script";

        v.disk.write_budget = -1;  // power is back
        std::string img = tmp.path("cut.img"), report;
        MemDisk volume(0);
        volume.data.assign(v.disk.data.begin(), v.disk.data.end());
        volume.save(img);
        CommandResult r = run("fsck.fat -n " + quote(img));
        std::vector<std::string> bad = untolerated(r.out, touched);
        EXPECT_TRUE(bad.empty()) << r.out;
        EXPECT_LE(r.rc, 1) << r.out;

        Volume back(v.disk);
        ASSERT_EQ(back.mount(), FR_OK);
        std::set<std::string> loose(touched.begin(), touched.end());
        for (const auto &[path, data] : before.files) {
            if (loose.count(path)) continue;
            std::string got;
            ASSERT_EQ(read_file(&back.fs, path, &got), FR_OK) << path;
            EXPECT_TRUE(got == data) << path << ": " << got.size() << " bytes, want " << data.size();
        }
        for (const std::string &p : loose) {
            std::string got;
            FRESULT res = read_file(&back.fs, p, &got);
            bool was = before.files.count(p), will = after.files.count(p);
            bool ok = (res == FR_NO_FILE && (!was || !will)) ||
                      (res == FR_OK && ((was && got == before.files[p]) || (will && got == after.files[p]) || got.empty()));
            if (before.dirs.count(p) || after.dirs.count(p)) {
                FILINFO fno;
                res = f_stat(&back.fs, p.c_str(), &fno);
                ok = res == FR_NO_FILE || (res == FR_OK && (fno.fattrib & AM_DIR));
            }
            EXPECT_TRUE(ok) << p << " after the cut: result " << res << ", " << got.size() << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, PowerLoss,
                         ::testing::Values(PowerCase{"fat12_two_fats", 4000, FM_FAT | FM_SFD, 2, 1024},
                                           PowerCase{"drive_default", kDriveSectors, FM_FAT | FM_SFD, 0, 0},
                                           PowerCase{"fat32", 70000, FM_FAT32 | FM_SFD, 2, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
