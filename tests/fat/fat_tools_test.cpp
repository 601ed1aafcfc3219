// Round trips between the library and the real FAT tools: images made and filled by
// mkfs.fat and mtools read back through the library, and volumes made and changed by the
// library checked by fsck.fat and read back by mtools.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/fat/fat_test_util.h"

using namespace fattest;

namespace {

// The stream is a temporary, flushed and closed at the end of the statement, so the file is
// complete before the next shell command reads it.
void put_host_file(const std::string &path, const std::string &data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// One mkfs.fat run: cluster_sectors counts 512-byte sectors and kib is the image size in KiB.
struct ForeignCase {
    int fat_bits, cluster_sectors, fats, kib;
};

class ForeignImage : public ::testing::TestWithParam<ForeignCase> {};

// Every mtools command that changes the image has a matching change to `expect`. The image is
// loaded and mounted only after the last command, and one map comparison then covers missing
// objects, extra objects and wrong contents.
TEST_P(ForeignImage, ReadsBackWhatMtoolsWrote) {
    const ForeignCase c = GetParam();
    TempDir tmp;
    std::string img = tmp.path("foreign.img");
    CommandResult r = run("mkfs.fat -C -F " + std::to_string(c.fat_bits) + " -s " + std::to_string(c.cluster_sectors) +
                          " -f " + std::to_string(c.fats) + " " + quote(img) + " " + std::to_string(c.kib));
    ASSERT_EQ(r.rc, 0) << r.out;

    Tree expect;
    // The names range from plain 8.3 ones to a 204-character one, mixed case, non-ASCII letters
    // and characters that only a long name may hold. The empty file has no data to read back.
    std::vector<std::pair<std::string, std::string>> root_files = {
        {"A long file name with spaces.txt", pattern_bytes(1000, 1)},
        {"ünïcödé 名前.bin", pattern_bytes(3000, 2)},
        {"UPPER.TXT", "upper"},
        {"lower.txt", "lower"},
        {"MiXeD.Txt", "mixed"},
        {std::string(200, 'n') + ".dat", pattern_bytes(700, 3)},
        {"a+b,c;d=e[f].txt", "odd"},
        {"empty", ""},
    };
    std::string cmd = "mcopy -i " + quote(img);
    for (size_t i = 0; i < root_files.size(); i++) {
        std::string host = tmp.path("src" + std::to_string(i));
        put_host_file(host, root_files[i].second);
        // mcopy names the copy after the target path when one file is copied.
        r = run("mcopy -i " + quote(img) + " " + quote(host) + " " + quote("::" + root_files[i].first));
        ASSERT_EQ(r.rc, 0) << r.out;
        expect["/" + root_files[i].first] = root_files[i].second;
    }

    // A deep path.
    std::string mmd = "mmd -i " + quote(img), deep;
    // One mmd command makes all twelve levels, so each parent has to come before its child:
    // "/level 1", then "/level 1/level 2", and so on.
    for (int i = 1; i <= 12; i++) {
        deep += "/level " + std::to_string(i);
        mmd += " " + quote("::" + deep);
        expect[deep + "/"] = "/";
    }
    ASSERT_EQ((r = run(mmd)).rc, 0) << r.out;
    std::string deep_file = deep + "/bottom of the tree.txt";
    put_host_file(tmp.path("deep"), "deep content");
    ASSERT_EQ((r = run("mcopy -i " + quote(img) + " " + quote(tmp.path("deep")) + " " + quote("::" + deep_file))).rc, 0) << r.out;
    expect[deep_file] = "deep content";

    // A fragmented file: fill, punch holes, then copy one file that must use the holes.
    size_t bpc = size_t(c.cluster_sectors) * 512;
    std::string fill = "mcopy -i " + quote(img);
    ASSERT_EQ((r = run("mmd -i " + quote(img) + " ::frag")).rc, 0) << r.out;
    expect["/frag/"] = "/";
    for (int i = 0; i < 10; i++) {
        std::string host = tmp.path("fill" + std::to_string(i));
        // Each filler is exactly two clusters long, so deleting every second one leaves separate
        // holes between the files that stay.
        put_host_file(host, pattern_bytes(2 * bpc, 100 + i));
        fill += " " + quote(host);
    }
    ASSERT_EQ((r = run(fill + " ::frag/")).rc, 0) << r.out;
    std::string del = "mdel -i " + quote(img);
    for (int i = 0; i < 10; i++) {
        std::string name = "/frag/fill" + std::to_string(i);
        if (i % 2 == 0) del += " " + quote("::" + name);
        else expect[name] = pattern_bytes(2 * bpc, 100 + i);
    }
    ASSERT_EQ((r = run(del)).rc, 0) << r.out;
    if (c.fat_bits == 32) {
        // mtools allocates from the FSInfo hint on FAT32: point it back at the start.
        std::fstream patch(img, std::ios::in | std::ios::out | std::ios::binary);
        // The hint is at byte 492 of the FSInfo sector, which follows the boot sector. The value
        // written is 2 in little-endian order, the lowest cluster number there is.
        patch.seekp(512 + 492);
        patch.write("\x02\x00\x00\x00", 4);
    }
    // Nine clusters and 123 bytes need ten clusters, exactly what the five deleted fillers of two
    // clusters each gave back.
    std::string frag = pattern_bytes(9 * bpc + 123, 7);
    put_host_file(tmp.path("frag"), frag);
    ASSERT_EQ((r = run("mcopy -i " + quote(img) + " " + quote(tmp.path("frag")) + " ::frag/fragmented.bin")).rc, 0) << r.out;
    expect["/frag/fragmented.bin"] = frag;

    Volume v(MemDisk::from_file(img));
    ASSERT_EQ(v.mount(), FR_OK);
    EXPECT_EQ(v.fs.fs_type, c.fat_bits == 12 ? FS_FAT12 : c.fat_bits == 16 ? FS_FAT16 : FS_FAT32);
    Tree got;
    ASSERT_EQ(list_tree(&v.fs, "/", &got), FR_OK);
    EXPECT_EQ(got, expect);

    // Fast seek through the link map reads the fragmented file at any offset.
    FIL f;
    // The spelling differs from the created "/frag/fragmented.bin", so the open also needs a
    // lookup that ignores case.
    ASSERT_EQ(f_open(&v.fs, &f, "/FRAG/Fragmented.BIN", FA_READ), FR_OK);
    // A table of one entry is too small on purpose: the call fails but stores the length it needs
    // in probe[0]. The map takes two entries per fragment and two more, so two fragments need 6.
    DWORD probe[1] = {1};
    f.cltbl = probe;
    ASSERT_EQ(f_lseek(&f, CREATE_LINKMAP), FR_NOT_ENOUGH_CORE);
    EXPECT_GE(probe[0], 6u) << "expected at least two fragments";
    std::vector<DWORD> map(probe[0]);
    // The first entry has to hold the table's length before the call, which then fills in the
    // rest.
    map[0] = probe[0];
    f.cltbl = map.data();
    ASSERT_EQ(f_lseek(&f, CREATE_LINKMAP), FR_OK);
    std::mt19937 rng(5);
    for (int i = 0; i < 40; i++) {
        FSIZE_t at = rng() % frag.size();
        // The length is cut at the end of the file, so a full read is always due and `br` must
        // equal `len`. With 512-byte clusters a read of up to 1535 bytes can touch four clusters
        // and cross from one fragment to another.
        UINT len = UINT(std::min<size_t>(rng() % (3 * bpc), frag.size() - at)), br;
        std::string buf(len, '\0');
        ASSERT_EQ(f_lseek(&f, at), FR_OK);
        ASSERT_EQ(f_read(&f, buf.data(), len, &br), FR_OK);
        ASSERT_EQ(br, len);
        ASSERT_EQ(buf, frag.substr(at, len)) << "at " << at;
    }
    EXPECT_EQ(f_lseek(&f, frag.size() + 10), FR_OK);
    EXPECT_EQ(f_tell(&f), frag.size()) << "a mapped file does not grow";
    f_close(&f);
}

// FAT32 needs at least 65525 clusters, hence its one-sector clusters: 36864 KiB is 73728 sectors,
// which leaves enough after the FAT.
INSTANTIATE_TEST_SUITE_P(Mkfs, ForeignImage,
                         ::testing::Values(ForeignCase{12, 1, 2, 1440}, ForeignCase{12, 8, 1, 4096},
                                           ForeignCase{12, 32, 2, 8192}, ForeignCase{12, 64, 2, 16384},
                                           ForeignCase{16, 2, 2, 8192}, ForeignCase{16, 4, 1, 20480},
                                           ForeignCase{16, 16, 2, 40960}, ForeignCase{32, 1, 2, 40960},
                                           ForeignCase{32, 1, 1, 36864}),
                         [](const auto &info) {
                             const ForeignCase &c = info.param;
                             // gtest needs unique names within a suite. The size is not part of
                             // the name, so two cases that differ only in kib would clash.
                             return "FAT" + std::to_string(c.fat_bits) + "_s" + std::to_string(c.cluster_sectors) + "_f" +
                                    std::to_string(c.fats);
                         });

// ---- Our volumes, changed at random, checked by fsck.fat and read by mtools ----

std::string fold(const std::string &s) {
    // Only A to Z are folded; the bytes of non-ASCII letters stay as they are. The length never
    // changes, so an offset found in a folded path also fits the original.
    std::string f = s;
    for (char &c : f)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return f;
}

// What the volume should hold, with the library's case-insensitive view of names.
struct Model {
    // Keys keep the spelling the object has on the volume. No two keys in `files` and `dirs`
    // together may be equal after folding, since the volume could not hold both.
    std::map<std::string, std::string> files;  // path -> content
    std::set<std::string> dirs{"/"};

    // Returns the stored spelling, which may differ in case from `p`, or nullptr, in which case
    // `is_dir` is left alone. The pointer leads into the container and dies when that entry is
    // erased.
    const std::string *find(const std::string &p, bool *is_dir) const {
        for (const auto &d : dirs)
            if (fold(d) == fold(p)) return *is_dir = true, &d;
        for (const auto &f : files)
            if (fold(f.first) == fold(p)) return *is_dir = false, &f.first;
        return nullptr;
    }
    // The added slash keeps "/Data2" out of "/Data", and a directory is not inside itself. The
    // root does not work as `dir`, because the prefix would become "//".
    bool inside(const std::string &p, const std::string &dir) const {
        return fold(p).rfind(fold(dir) + "/", 0) == 0;
    }
    bool empty_dir(const std::string &d) const {
        for (const auto &x : dirs)
            if (inside(x, d)) return false;
        for (const auto &f : files)
            if (inside(f.first, d)) return false;
        return true;
    }
    // `from` has to be the stored spelling, as it is compared exactly. Moving a directory rewrites
    // the start of every path below it: with "/Data" moved to "/readme", "/Data/a.txt" becomes
    // "/readme/a.txt". Both containers are rebuilt because their keys cannot be changed in place.
    void move(const std::string &from, const std::string &to, bool is_dir) {
        if (!is_dir) {
            std::string c = files[from];
            files.erase(from);
            files[to] = c;
            return;
        }
        std::set<std::string> nd;
        for (const auto &d : dirs) nd.insert(d == from ? to : inside(d, from) ? to + d.substr(from.size()) : d);
        dirs = nd;
        std::map<std::string, std::string> nf;
        for (const auto &f : files) nf[inside(f.first, from) ? to + f.first.substr(from.size()) : f.first] = f.second;
        files = nf;
    }
    // Gives the same form as list_tree(), which lists what is in the root but not the root itself.
    Tree tree() const {
        Tree t;
        for (const auto &d : dirs)
            if (d != "/") t[d + "/"] = "/";
        for (const auto &f : files) t[f.first] = f.second;
        return t;
    }
};

// The list is short, so random paths often meet an existing object and the refusals get tested
// along with the successes.
const char *const kNames[] = {
    "a.txt", "B.TXT", "readme", "Long Name Number One.txt", "ünïcödé.txt", "MiXeD.Case", "x+y.dat",
    "12345678.123", "dot.in.name.txt", ".hidden", "sp ace", "日本語.txt", "lowercase.md", "Data",
    "a name that is quite a bit longer than usual, with punctuation (and more) to make several entries.text",
};

// Makes each change on the volume and then in the model, and checks the library's result against
// what the model predicts. The seed fixes the whole sequence, so a failure can be repeated. An
// ASSERT in a helper leaves only that helper, so the caller has to look for a fatal failure after
// each step.
class RandomOps {
public:
    RandomOps(FATFS *fs, unsigned seed) : fs_(fs), rng_(seed) {}

    void step() {
        std::vector<std::string> dirs(model.dirs.begin(), model.dirs.end());
        std::string dir = dirs[rng_() % dirs.size()];
        std::string path = (dir == "/" ? "" : dir) + "/" + kNames[rng_() % std::size(kNames)];
        bool is_dir = false;
        const std::string *hit = model.find(path, &is_dir);
        // Writing a file has two of the nine cases, which helps the volume fill up. Operations
        // that need an existing object choose one with pick(), since `path` may name nothing.
        switch (rng_() % 9) {
            case 0:
            case 1: write_new(path, hit, is_dir); break;
            case 2: append(hit, is_dir); break;
            case 3: grow_with_gap(hit, is_dir); break;
            case 4: make_dir(path, hit); break;
            case 5: remove(hit, is_dir); break;
            case 6: rename_to(path, hit); break;
            case 7: truncate(hit, is_dir); break;
            case 8: flip_case(hit, is_dir); break;
        }
    }

    Model model;

private:
    // Two draws in three take a size from the table, which has both sides of the 512-byte sector
    // edge and the empty file; the rest are anything below 30000.
    std::string some_data() {
        static const size_t sizes[] = {0, 1, 511, 512, 513, 4096, 20000};
        size_t n = rng_() % 3 ? sizes[rng_() % std::size(sizes)] : rng_() % 30000;
        return pattern_bytes(n, unsigned(rng_()));
    }
    // The root is never chosen, hence the 1 taken off. `k` counts down over the files and then the
    // directories, and the root is tested first so that it uses up no count. With 3 files, 2
    // directories and k = 4, the files bring it to 1, the first directory to 0, and the second is
    // chosen.
    const std::string *pick(bool *is_dir) {
        size_t total = model.files.size() + model.dirs.size() - 1;
        if (!total) return nullptr;
        size_t k = rng_() % total;
        for (const auto &f : model.files)
            if (k-- == 0) return *is_dir = false, &f.first;
        for (const auto &d : model.dirs)
            if (d != "/" && k-- == 0) return *is_dir = true, &d;
        return nullptr;
    }
    void write_new(const std::string &path, const std::string *hit, bool is_dir) {
        if (hit && is_dir) {
            EXPECT_EQ(write_file(fs_, path, "x"), FR_DENIED) << path;
            return;
        }
        // Overwriting a file keeps the name it already has, so the model is updated under the
        // stored spelling and not under `path`.
        std::string data = some_data(), real = hit ? *hit : path;
        ASSERT_EQ(write_file(fs_, path, data), FR_OK) << path;
        model.files[real] = data;
    }
    void append(const std::string *, bool) {
        bool is_dir = false;
        const std::string *p = pick(&is_dir);
        if (!p || is_dir) return;
        std::string data = some_data();
        ASSERT_EQ(write_file(fs_, *p, data, FA_WRITE | FA_OPEN_APPEND), FR_OK) << *p;
        model.files[*p] += data;
    }
    void grow_with_gap(const std::string *, bool) {
        bool is_dir = false;
        const std::string *p = pick(&is_dir);
        if (!p || is_dir) return;
        FIL f;
        ASSERT_EQ(f_open(fs_, &f, p->c_str(), FA_WRITE | FA_OPEN_ALWAYS), FR_OK);
        // A file of 100 bytes with a gap of 50 is written at 150 and ends up 154 bytes long.
        size_t gap = rng_() % 5000, at = f_size(&f) + gap;
        ASSERT_EQ(f_lseek(&f, FSIZE_t(at)), FR_OK);
        ASSERT_EQ(f_tell(&f), at);
        UINT bw;
        ASSERT_EQ(f_write(&f, "tail", 4, &bw), FR_OK);
        ASSERT_EQ(f_close(&f), FR_OK);
        // The model expects zeros in the gap, so old data left in newly added clusters would show
        // up as a difference.
        model.files[*p] += std::string(gap, '\0') + "tail";
    }
    void make_dir(const std::string &path, const std::string *hit) {
        // Limits new directories to four levels. Renames are not limited and can still move a
        // directory deeper.
        if (std::count(path.begin(), path.end(), '/') > 4) return;
        FRESULT res = f_mkdir(fs_, path.c_str());
        if (hit) {
            EXPECT_EQ(res, FR_EXIST) << path;
        } else {
            ASSERT_EQ(res, FR_OK) << path;
            model.dirs.insert(path);
        }
    }
    void remove(const std::string *, bool) {
        bool is_dir = false;
        const std::string *p = pick(&is_dir);
        if (!p) return;
        // A copy, because erasing the entry from the model destroys the string `p` points to.
        std::string path = *p;
        FRESULT res = f_unlink(fs_, path.c_str());
        if (is_dir && !model.empty_dir(path)) {
            EXPECT_EQ(res, FR_DENIED) << path;
            return;
        }
        ASSERT_EQ(res, FR_OK) << path;
        if (is_dir) model.dirs.erase(path);
        else model.files.erase(path);
    }
    void rename_to(const std::string &target, const std::string *target_hit) {
        bool is_dir = false;
        const std::string *p = pick(&is_dir);
        if (!p) return;
        std::string from = *p;
        FRESULT res = f_rename(fs_, from.c_str(), target.c_str());
        bool same = fold(from) == fold(target);
        // The order matters: a directory renamed to an existing object inside itself is expected
        // to give FR_EXIST, not FR_INVALID_NAME. A target that differs from the source only in
        // case is the object itself and no conflict.
        if (target_hit && !same) {
            EXPECT_EQ(res, FR_EXIST) << from << " -> " << target;
        } else if (is_dir && (same ? false : model.inside(target, from))) {
            EXPECT_EQ(res, FR_INVALID_NAME) << from << " -> " << target;
        } else {
            ASSERT_EQ(res, FR_OK) << from << " -> " << target;
            model.move(from, target, is_dir);
        }
    }
    void truncate(const std::string *, bool) {
        bool is_dir = false;
        const std::string *p = pick(&is_dir);
        if (!p || is_dir) return;
        std::string &content = model.files[*p];
        // The range includes the size itself, so a cut at the very end, which changes nothing, is
        // tried too.
        size_t at = content.empty() ? 0 : rng_() % (content.size() + 1);
        FIL f;
        ASSERT_EQ(f_open(fs_, &f, p->c_str(), FA_WRITE | FA_READ), FR_OK);
        ASSERT_EQ(f_lseek(&f, FSIZE_t(at)), FR_OK);
        ASSERT_EQ(f_truncate(&f), FR_OK);
        ASSERT_EQ(f_close(&f), FR_OK);
        content.resize(at);
    }
    void flip_case(const std::string *, bool) {
        bool is_dir = false;
        const std::string *p = pick(&is_dir);
        if (!p) return;
        std::string from = *p, to = from;
        // Only the last component changes: "/Data/a.txt" becomes "/Data/A.TXT". A name without
        // ASCII letters, such as "12345678.123", stays the same, so renaming an object to its own
        // name has to succeed as well.
        for (size_t i = to.rfind('/') + 1; i < to.size(); i++) {
            char &ch = to[i];
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
            else if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
        }
        ASSERT_EQ(f_rename(fs_, from.c_str(), to.c_str()), FR_OK) << from << " -> " << to;
        model.move(from, to, is_dir);
    }

    FATFS *fs_;
    std::mt19937 rng_;
};

// au_size is the cluster size in bytes; 0 leaves the choice to f_mkfs.
struct OwnCase {
    const char *name;
    size_t sectors;
    BYTE fmt, n_fat;
    DWORD au_size;
};

class OwnVolume : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnVolume, RandomChangesPassFsckAndMatchMtools) {
    const OwnCase c = GetParam();
    TempDir tmp;
    Volume v{MemDisk(c.sectors)};
    ASSERT_EQ(format(&v.disk, c.fmt, c.n_fat, c.au_size), FR_OK);
    ASSERT_EQ(v.mount(), FR_OK);
    RandomOps ops(&v.fs, 1234);
    // A deep path and a name of the full 255 units, next to what the random changes make.
    std::string deep;
    for (int i = 1; i <= 9; i++) {
        deep += "/Deep Level " + std::to_string(i);
        ASSERT_EQ(f_mkdir(&v.fs, deep.c_str()), FR_OK) << deep;
        // Entered by hand because step() did not make it. From here on the random changes may
        // rename or remove it like any other object.
        ops.model.dirs.insert(deep);
    }
    // 251 letters and the four characters of ".txt" make 255.
    std::string longest = deep + "/" + std::string(251, 'L') + ".txt";
    ASSERT_EQ(write_file(&v.fs, longest, "longest"), FR_OK);
    ops.model.files[longest] = "longest";
    // Stops at the first fatal failure: the model may no longer match the volume, and later errors
    // would only be consequences.
    for (int i = 0; i < 250 && !HasFatalFailure(); i++) ops.step();
    ASSERT_FALSE(HasFatalFailure());
    // Set before the listing, so the comparison also shows that the label's directory entry is not
    // reported as a file.
    ASSERT_EQ(f_setlabel(&v.fs, "Lodestone"), FR_OK);

    Tree mine;
    ASSERT_EQ(list_tree(&v.fs, "/", &mine), FR_OK);
    Tree want = ops.model.tree();
    ASSERT_GT(want.size(), 8u) << "the sequence should leave a populated volume";
    EXPECT_EQ(mine, want);

    // The tools see the volume itself, without the partition table in front of it.
    std::string img = tmp.path("own.img"), report;
    MemDisk volume(0);
    // Nothing is cut when the volume starts at sector 0. The case without FM_SFD gets a partition
    // table, and a start at sector 63 would drop the first 32256 bytes.
    volume.data.assign(v.disk.data.begin() + v.fs.volbase * 512, v.disk.data.end());
    volume.save(img);
    EXPECT_TRUE(fsck_clean(img, &report)) << report;

    // mdir prints one path per line behind "::". Without that prefix "::/Data/" is "/Data/", the
    // form of the Tree keys; other lines are ignored.
    CommandResult r = run("mdir -i " + quote(img) + " -/ -b ::");
    ASSERT_EQ(r.rc, 0) << r.out;
    std::set<std::string> listed, expected;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("::", 0) == 0) listed.insert(line.substr(2));
    for (const auto &[p, content] : want) expected.insert(p);
    EXPECT_EQ(listed, expected);
    int checked = 0;
    for (const auto &[p, content] : want) {
        // Each file costs a run of mtype, so only the first 20 in path order are read. Directories
        // are passed over before the counter moves.
        if (content == "/" || checked++ >= 20) continue;
        r = run("mtype -i " + quote(img) + " " + quote("::" + p));
        EXPECT_EQ(r.rc, 0) << p;
        // With EXPECT_TRUE a mismatch prints the two sizes instead of the binary contents.
        EXPECT_TRUE(r.out == content) << p << ": " << r.out.size() << " bytes, want " << content.size();
    }
    r = run("mlabel -i " + quote(img) + " -s ::");
    // The label comes back in capitals although it was set as "Lodestone".
    EXPECT_NE(r.out.find("LODESTONE"), std::string::npos) << r.out;
}

// The sizes steer the type: 2048 sectors in 2048-byte clusters give about 500 clusters, so FAT12,
// and 20000 one-sector clusters at most give FAT16. 70000 sectors reach the FAT32 minimum of 65525
// clusters only with one sector per cluster.
INSTANTIATE_TEST_SUITE_P(Mkfs, OwnVolume,
                         ::testing::Values(OwnCase{"drive_default", kDriveSectors, FM_FAT | FM_SFD, 0, 0},
                                           OwnCase{"fat12_two_fats", 2048, FM_FAT | FM_SFD, 2, 2048},
                                           OwnCase{"fat16_small_clusters", 20000, FM_FAT, 2, 512},
                                           OwnCase{"fat32", 70000, FM_FAT32 | FM_SFD, 2, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
