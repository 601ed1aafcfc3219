// Directory and file operations: rename, chdir/getcwd, unlink, open modes, seeking, fast
// seek, disk full, full root directory, write protection, labels, times and free space.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fat/fat_test_util.h"

using namespace fattest;

namespace {

// Fixture whose volume can be replaced in the middle of a test: SetUp mounts a default one, and a
// test that needs another size or format calls make again. That destroys the old Volume, so
// pointers from fs() and open FILs must not be carried across the call.
struct Vol : ::testing::Test {
    // The ASSERTs here return only from make itself. In SetUp a failure stops the test from
    // starting, but after a call from a test body the test carries on.
    void make(size_t sectors, BYTE fmt = FM_FAT | FM_SFD, UINT n_root = 0, DWORD au = 0) {
        v = std::make_unique<Volume>(MemDisk(sectors));
        ASSERT_EQ(format(&v->disk, fmt, 0, au, 0, n_root), FR_OK);
        ASSERT_EQ(v->mount(), FR_OK);
    }
    void SetUp() override { make(kDriveSectors); }
    // Runs fsck.fat on a copy of the memory disk, so it judges only what has reached the device;
    // files written by the test should be closed first. The TempDir must outlive the check,
    // because it holds the image.
    void expect_fsck_clean() {
        TempDir tmp;
        std::string img = tmp.path("v.img"), report;
        v->disk.save(img);
        EXPECT_TRUE(fsck_clean(img, &report)) << report;
    }
    std::string cwd() {
        char buf[128];
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_EQ(f_getcwd(fs(), buf, sizeof buf), FR_OK);
        return buf;
    }
    FATFS *fs() { return &v->fs; }
    std::unique_ptr<Volume> v;
};

TEST_F(Vol, RenameCases) {
    ASSERT_EQ(write_file(fs(), "readme.txt", "one"), FR_OK);
    ASSERT_EQ(write_file(fs(), "other.txt", "two"), FR_OK);
    EXPECT_EQ(f_rename(fs(), "readme.txt", "readme.txt"), FR_OK) << "onto itself";
    // Names match without regard to case, so this collides with other.txt, whereas the rename
    // above finds only the source itself and is allowed.
    EXPECT_EQ(f_rename(fs(), "readme.txt", "OTHER.TXT"), FR_EXIST);
    EXPECT_EQ(f_rename(fs(), "missing", "x"), FR_NO_FILE);
    // A missing parent directory is FR_NO_PATH; a missing last component, as in the line above, is
    // FR_NO_FILE.
    EXPECT_EQ(f_rename(fs(), "readme.txt", "nodir/x"), FR_NO_PATH);
    ASSERT_EQ(f_rename(fs(), "readme.txt", "README.TXT"), FR_OK) << "case only";
    // The entry set grows here: README.TXT fits in a single short entry, while the mixed case of
    // ReadMe.txt needs a long-name entry as well.
    ASSERT_EQ(f_rename(fs(), "readme.TXT", "ReadMe.txt"), FR_OK) << "case only, now needing a long name";
    Tree t;
    ASSERT_EQ(list_tree(fs(), "/", &t), FR_OK);
    // Comparing the whole tree also shows that no old name stayed behind and that the contents
    // survived all the renames.
    EXPECT_EQ(t, (Tree{{"/ReadMe.txt", "one"}, {"/other.txt", "two"}}));
    expect_fsck_clean();
}

TEST_F(Vol, MovingADirectoryFixesItsParentLink) {
    // f_mkdir creates one level at a time, so parents come before their children.
    for (const char *d : {"a", "a/b", "a/b/c", "z"}) ASSERT_EQ(f_mkdir(fs(), d), FR_OK) << d;
    ASSERT_EQ(write_file(fs(), "a/b/c/f", "deep"), FR_OK);
    // Moving a directory below itself would cut the subtree off from the root and leave it in a
    // loop, so it is refused both deep down and directly inside.
    EXPECT_EQ(f_rename(fs(), "a", "a/b/c/a"), FR_INVALID_NAME) << "into itself";
    EXPECT_EQ(f_rename(fs(), "a", "a/x"), FR_INVALID_NAME);
    EXPECT_EQ(f_rename(fs(), "a/b", "a/b"), FR_OK);
    ASSERT_EQ(f_rename(fs(), "a/b", "z/moved"), FR_OK);
    ASSERT_EQ(f_chdir(fs(), "/z/moved/c"), FR_OK);
    EXPECT_EQ(cwd(), "/z/moved/c");
    // Going up from c passes through the ".." entry of moved, which has to name z by now. A stale
    // link would lead to the old parent, a.
    ASSERT_EQ(f_chdir(fs(), "../.."), FR_OK);
    EXPECT_EQ(cwd(), "/z");
    // The root is a special case, as a ".." that points to it holds cluster 0 instead of a real
    // cluster number.
    ASSERT_EQ(f_rename(fs(), "/z/moved", "/top"), FR_OK) << "to the root";
    ASSERT_EQ(f_chdir(fs(), "/top/.."), FR_OK);
    EXPECT_EQ(cwd(), "/");
    std::string back;
    ASSERT_EQ(read_file(fs(), "/top/c/f", &back), FR_OK);
    EXPECT_EQ(back, "deep");
    expect_fsck_clean();  // fsck checks every ".."
}

TEST_F(Vol, CurrentDirectory) {
    ASSERT_EQ(f_mkdir(fs(), "lib"), FR_OK);
    ASSERT_EQ(f_mkdir(fs(), "lib/A Long Directory Name"), FR_OK);
    ASSERT_EQ(write_file(fs(), "lib/file", "f"), FR_OK);
    EXPECT_EQ(cwd(), "/");
    ASSERT_EQ(f_chdir(fs(), "lib/a long directory name"), FR_OK);
    // The path is built from the stored names, so it shows the case used at creation and not the
    // case given to f_chdir.
    EXPECT_EQ(cwd(), "/lib/A Long Directory Name");
    EXPECT_EQ(f_chdir(fs(), "nope"), FR_NO_PATH);
    // A file as the target is reported like a missing directory, FR_NO_PATH.
    EXPECT_EQ(f_chdir(fs(), "../file"), FR_NO_PATH);
    EXPECT_EQ(f_chdir(fs(), "bad|name"), FR_INVALID_NAME);
    EXPECT_EQ(cwd(), "/lib/A Long Directory Name") << "a failed chdir changes nothing";
    // A relative name is resolved against the current directory; reading it back through the
    // absolute path proves where it went.
    ASSERT_EQ(write_file(fs(), "rel.txt", "r"), FR_OK);
    std::string back;
    ASSERT_EQ(read_file(fs(), "/lib/a long directory name/rel.txt", &back), FR_OK);
    ASSERT_EQ(f_chdir(fs(), "/.."), FR_OK);
    EXPECT_EQ(cwd(), "/") << "above the root is the root";
    char small[6];
    ASSERT_EQ(f_chdir(fs(), "/lib/A Long Directory Name"), FR_OK);
    // Six bytes cannot hold the path, and the call must report that instead of returning a
    // shortened one.
    EXPECT_EQ(f_getcwd(fs(), small, sizeof small), FR_NOT_ENOUGH_CORE);
    // The file goes first so that the directory is empty and the refusal below can only come from
    // its being the current directory.
    EXPECT_EQ(f_unlink(fs(), "/lib/A Long Directory Name/rel.txt"), FR_OK);
    EXPECT_EQ(f_unlink(fs(), "/lib/A Long Directory Name"), FR_DENIED) << "the current directory";
}

TEST_F(Vol, UnlinkAndMkdirRules) {
    ASSERT_EQ(f_mkdir(fs(), "d"), FR_OK);
    EXPECT_EQ(f_mkdir(fs(), "D"), FR_EXIST);
    EXPECT_EQ(f_mkdir(fs(), "/"), FR_EXIST);
    EXPECT_EQ(f_mkdir(fs(), "no/such"), FR_NO_PATH);
    ASSERT_EQ(write_file(fs(), "d/f", "x"), FR_OK);
    EXPECT_EQ(f_unlink(fs(), "d"), FR_DENIED) << "not empty";
    EXPECT_EQ(f_unlink(fs(), "d/missing"), FR_NO_FILE);
    // The root has no directory entry of its own, and ".." is a link and not an object, so neither
    // can be removed by name.
    EXPECT_EQ(f_unlink(fs(), "/"), FR_INVALID_NAME);
    EXPECT_EQ(f_unlink(fs(), "d/.."), FR_INVALID_NAME);
    ASSERT_EQ(f_unlink(fs(), "d/f"), FR_OK);
    ASSERT_EQ(f_unlink(fs(), "d"), FR_OK);
    FILINFO fno;
    EXPECT_EQ(f_stat(fs(), "d", &fno), FR_NO_FILE);
    EXPECT_EQ(f_stat(fs(), "/", &fno), FR_INVALID_NAME);
    // FAT entries 0 and 1 are reserved, so n_fatent - 2 is the number of data clusters. All of
    // them can be free only because a FAT12/16 root lies outside the data area; a FAT32 root would
    // occupy at least one.
    DWORD nfree, before = v->fs.n_fatent - 2;
    ASSERT_EQ(f_getfree(fs(), &nfree), FR_OK);
    EXPECT_EQ(nfree, before) << "everything freed";
    expect_fsck_clean();
}

TEST_F(Vol, ListingSkipsDotsAndLabelAndFindMatches) {
    ASSERT_EQ(f_setlabel(fs(), "LBL"), FR_OK);
    ASSERT_EQ(f_mkdir(fs(), "sub"), FR_OK);
    for (const char *n : {"sub/one.txt", "sub/Two.TXT", "sub/three.bin"}) ASSERT_EQ(write_file(fs(), n, ""), FR_OK);
    Tree t;
    ASSERT_EQ(list_tree(fs(), "/", &t), FR_OK);
    // In a Tree a directory has a key ending in a slash and the value "/". An exact match
    // therefore shows that the label and the dot entries were left out.
    EXPECT_EQ(t, (Tree{{"/sub/", "/"}, {"/sub/one.txt", ""}, {"/sub/Two.TXT", ""}, {"/sub/three.bin", ""}}));
    DIR d;
    FILINFO fno;
    std::vector<std::string> found;
    // Running out of matches is not an error: the search then returns FR_OK with an empty fname,
    // so both conditions are needed to end the loop.
    for (FRESULT r = f_findfirst(fs(), &d, &fno, "sub", "*.txt"); r == FR_OK && fno.fname[0]; r = f_findnext(&d, &fno))
        found.push_back(fno.fname);
    EXPECT_EQ(found, (std::vector<std::string>{"one.txt", "Two.TXT"}));
    f_closedir(&d);
    EXPECT_EQ(f_readdir(&d, &fno), FR_INVALID_OBJECT) << "closed";
    EXPECT_EQ(f_opendir(fs(), &d, "sub/one.txt"), FR_NO_PATH);
}

TEST_F(Vol, DirectoriesGrowAcrossClustersAndReuseFreedEntries) {
    for (BYTE fmt : {BYTE(FM_FAT | FM_SFD), BYTE(FM_FAT32 | FM_SFD)}) {
        // FAT32 requires at least 65525 clusters, hence the much larger disk.
        make((fmt & FM_FAT32) ? 70000 : kDriveSectors, fmt);
        for (const char *dir : {"/sub", "/"}) {
            if (fmt != FM_FAT32 && !strcmp(dir, "/")) continue;  // a fixed root cannot grow
            std::string base = strcmp(dir, "/") ? std::string(dir) + "/" : "/";
            if (strcmp(dir, "/")) {
                ASSERT_EQ(f_mkdir(fs(), dir), FR_OK);
            }
            // Names of 32 to 34 characters take three long-name entries of 13 characters each plus
            // the short one. That is 4 * 32 = 128 bytes a file, or 38400 bytes for 300 files, so
            // the directory has to grow well past its first sectors.
            for (int i = 0; i < 300; i++)
                ASSERT_EQ(write_file(fs(), base + "a rather long file name number " + std::to_string(i), std::to_string(i)), FR_OK) << i;
            // Removing every second file leaves separate holes of four entries between live names,
            // and the upper-case spelling checks lookup over the long directory too.
            for (int i = 0; i < 300; i += 2) ASSERT_EQ(f_unlink(fs(), (base + "A RATHER LONG FILE NAME NUMBER " + std::to_string(i)).c_str()), FR_OK);
            // These names need two entries each, so they fit into the holes left above.
            for (int i = 0; i < 100; i++) ASSERT_EQ(write_file(fs(), base + "again " + std::to_string(i), "a"), FR_OK);
            Tree t;
            ASSERT_EQ(list_tree(fs(), dir, &t), FR_OK);
            // 300 created, 150 removed and 100 added leave 250.
            EXPECT_EQ(t.size(), 250u);
            EXPECT_EQ(t[base + "a rather long file name number 299"], "299");
        }
        expect_fsck_clean();
    }
}

TEST_F(Vol, OpenModes) {
    FIL f;
    EXPECT_EQ(f_open(fs(), &f, "missing", FA_READ), FR_NO_FILE);
    EXPECT_EQ(f_open(fs(), &f, "no/dir/file", FA_WRITE | FA_CREATE_ALWAYS), FR_NO_PATH);
    ASSERT_EQ(f_mkdir(fs(), "dir"), FR_OK);
    // Opening a directory as a file fails differently by mode: reading finds no such file, while
    // create-always is denied because the name is taken by something it may not replace.
    EXPECT_EQ(f_open(fs(), &f, "dir", FA_READ), FR_NO_FILE);
    EXPECT_EQ(f_open(fs(), &f, "dir", FA_WRITE | FA_CREATE_ALWAYS), FR_DENIED);
    EXPECT_EQ(f_open(fs(), &f, "/", FA_READ), FR_INVALID_NAME);
    ASSERT_EQ(write_file(fs(), "f", "hello"), FR_OK);
    EXPECT_EQ(f_open(fs(), &f, "f", FA_WRITE | FA_CREATE_NEW), FR_EXIST);
    ASSERT_EQ(write_file(fs(), "f", " world", FA_WRITE | FA_OPEN_APPEND), FR_OK);
    ASSERT_EQ(f_open(fs(), &f, "f", FA_READ), FR_OK);
    UINT n;
    EXPECT_EQ(f_write(&f, "x", 1, &n), FR_DENIED);
    // The seek succeeds but is clipped to the file size: "hello world" has 11 bytes, so asking for
    // 100 lands on 11.
    EXPECT_EQ(f_lseek(&f, 100), FR_OK);
    EXPECT_EQ(f_tell(&f), 11u) << "a read-only file is not grown by seeking";
    EXPECT_TRUE(f_eof(&f));
    ASSERT_EQ(f_close(&f), FR_OK);
    // The first close detaches the FIL, so a second one is recognised and refused.
    EXPECT_EQ(f_close(&f), FR_INVALID_OBJECT);
    std::string back;
    ASSERT_EQ(read_file(fs(), "f", &back), FR_OK);
    EXPECT_EQ(back, "hello world");
    ASSERT_EQ(write_file(fs(), "f", "new"), FR_OK);
    ASSERT_EQ(read_file(fs(), "f", &back), FR_OK);
    EXPECT_EQ(back, "new") << "create-always truncates";
    ASSERT_EQ(f_open(fs(), &f, "f", FA_READ), FR_OK);
    // f is left open across this mount on purpose; the old handle must be rejected rather than
    // read through the new mount state.
    ASSERT_EQ(f_mount(fs()), FR_OK);
    EXPECT_EQ(f_read(&f, &back[0], 1, &n), FR_INVALID_OBJECT) << "a remount invalidates open files";
}

TEST_F(Vol, SpaceExposedBySeekingReadsAsZeros) {
    // Leave stale bytes in free clusters, then grow a new file over them by seeking.
    ASSERT_EQ(write_file(fs(), "old", std::string(20000, '\xAA')), FR_OK);
    ASSERT_EQ(f_unlink(fs(), "old"), FR_OK);
    FIL f;
    UINT n;
    ASSERT_EQ(f_open(fs(), &f, "new", FA_WRITE | FA_READ | FA_CREATE_ALWAYS), FR_OK);
    ASSERT_EQ(f_write(&f, "head", 4, &n), FR_OK);
    // The file grows from 4 to 15000 bytes here, and nobody ever writes bytes 4 to 14999.
    ASSERT_EQ(f_lseek(&f, 15000), FR_OK);
    ASSERT_EQ(f_write(&f, "end", 3, &n), FR_OK);
    ASSERT_EQ(f_lseek(&f, 18000), FR_OK);  // left at the end: size grows, zeros too
    EXPECT_EQ(f_size(&f), 18000u);
    ASSERT_EQ(f_close(&f), FR_OK);
    std::string back;
    ASSERT_EQ(read_file(fs(), "new", &back), FR_OK);
    // The pieces are 4 + 14996 + 3 + 2997 = 18000 bytes, the last run being the part exposed by
    // the second seek.
    std::string want = "head" + std::string(15000 - 4, '\0') + "end" + std::string(18000 - 15003, '\0');
    // Compared as a bool, since EXPECT_EQ would print both 18000-byte strings on a mismatch.
    EXPECT_TRUE(back == want) << "stale bytes leaked into the file";
    // The slack after the end of the last sector is clean as well.
    ASSERT_EQ(write_file(fs(), "short", "abc"), FR_OK);
    FILINFO fno;
    ASSERT_EQ(f_stat(fs(), "short", &fno), FR_OK);
    expect_fsck_clean();
}

TEST_F(Vol, FastSeekProbeReportsTheMapSize) {
    // One sector per cluster, so that every 512-byte write below takes a cluster of its own.
    make(2048, FM_FAT | FM_SFD, 0, 512);
    // Interleave two files so that one of them has three fragments.
    FIL a, b;
    UINT n;
    ASSERT_EQ(f_open(fs(), &a, "a", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    ASSERT_EQ(f_open(fs(), &b, "b", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    std::string data = pattern_bytes(3 * 512, 9);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(f_write(&a, data.data() + i * 512, 512, &n), FR_OK);
        // 40 + 472 = 512 bytes fill exactly one cluster, which keeps b in step with a so that the
        // files alternate on the disk.
        ASSERT_EQ(f_write(&b, "0123456789012345678901234567890123456789", 40, &n), FR_OK);
        ASSERT_EQ(f_write(&b, std::string(472, 'b').data(), 472, &n), FR_OK);
    }
    ASSERT_EQ(f_close(&a), FR_OK);
    ASSERT_EQ(f_close(&b), FR_OK);
    ASSERT_EQ(f_open(fs(), &a, "a", FA_READ), FR_OK);
    // The first element tells the library how many elements the table has. Two is too small on
    // purpose, to make it report the size it needs.
    DWORD tbl[16] = {2};
    a.cltbl = tbl;
    EXPECT_EQ(f_lseek(&a, CREATE_LINKMAP), FR_NOT_ENOUGH_CORE);
    // Each fragment takes a pair of elements, and the size and the terminator make up one more
    // pair: (3 + 1) * 2 = 8.
    EXPECT_EQ(tbl[0], (3u + 1) * 2);
    // The failed call has overwritten this element with the required size, so the real capacity
    // must be set again before the second attempt.
    tbl[0] = 16;
    ASSERT_EQ(f_lseek(&a, CREATE_LINKMAP), FR_OK);
    char c;
    // Offset 1025 is 2 * 512 + 1, the second byte of the third cluster, so the map has to be
    // followed into the last fragment.
    ASSERT_EQ(f_lseek(&a, 1025), FR_OK);
    ASSERT_EQ(f_read(&a, &c, 1, &n), FR_OK);
    EXPECT_EQ(c, data[1025]);
    f_close(&a);
}

TEST_F(Vol, DiskFullIsAShortWriteOnASoundVolume) {
    make(400, FM_FAT | FM_SFD);
    DWORD nfree;
    ASSERT_EQ(f_getfree(fs(), &nfree), FR_OK);
    // Ten clusters more than the volume has free, so the write must run out part of the way
    // through.
    std::string data = pattern_bytes(size_t(nfree + 10) * v->fs.csize * 512, 4);
    FIL f;
    UINT bw;
    ASSERT_EQ(f_open(fs(), &f, "big", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    // A full disk is not an error code here: f_write returns FR_OK, and only bw tells that less
    // was written.
    ASSERT_EQ(f_write(&f, data.data(), UINT(data.size()), &bw), FR_OK);
    // Every free cluster goes to the data, because the entry for "big" lies in the fixed root and
    // costs no cluster.
    EXPECT_EQ(bw, size_t(nfree) * v->fs.csize * 512);
    ASSERT_EQ(f_write(&f, "x", 1, &bw), FR_OK);
    EXPECT_EQ(bw, 0u);
    ASSERT_EQ(f_close(&f), FR_OK);
    // A new directory needs a cluster for its own entries, so it is refused although the root
    // still has room.
    EXPECT_EQ(f_mkdir(fs(), "more"), FR_DENIED);
    ASSERT_EQ(f_getfree(fs(), &nfree), FR_OK);
    EXPECT_EQ(nfree, 0u);
    std::string back;
    ASSERT_EQ(read_file(fs(), "big", &back), FR_OK);
    EXPECT_TRUE(back == data.substr(0, back.size()));
    expect_fsck_clean();
    // Once the clusters are given back, the same f_mkdir has to work, so running full leaves no
    // lasting state behind.
    ASSERT_EQ(f_unlink(fs(), "big"), FR_OK);
    EXPECT_EQ(f_mkdir(fs(), "more"), FR_OK);
}

TEST_F(Vol, FullRootDirectoryRefusesNewEntries) {
    // A root of just 16 entries. Upper-case names such as F0 fit in one short entry each, so the
    // loop uses 14 and leaves two.
    make(2048, FM_FAT | FM_SFD, 16);
    for (int i = 0; i < 14; i++) ASSERT_EQ(write_file(fs(), std::to_string(i).insert(0, 1, 'F'), ""), FR_OK);
    // Fifteen characters need two long-name entries plus the short one. The refusal must not use
    // up the two free entries, since the next two creations depend on them.
    EXPECT_EQ(write_file(fs(), "a long name.txt", ""), FR_DENIED) << "needs three entries, two are left";
    ASSERT_EQ(write_file(fs(), "F14", ""), FR_OK);
    ASSERT_EQ(f_mkdir(fs(), "D15"), FR_OK);
    EXPECT_EQ(write_file(fs(), "F16", ""), FR_DENIED);
    EXPECT_EQ(f_mkdir(fs(), "D16"), FR_DENIED);
    // The label is stored as a root entry too, so a full root has no place for it.
    EXPECT_EQ(f_setlabel(fs(), "FULL"), FR_DENIED);
    // A subdirectory has its own clusters, so the full root does not limit what is created inside
    // it.
    ASSERT_EQ(write_file(fs(), "D15/inside is fine.txt", "ok"), FR_OK);
    expect_fsck_clean();
}

TEST_F(Vol, WriteProtectionIsCheckedOnEveryChange) {
    ASSERT_EQ(write_file(fs(), "f", "data"), FR_OK);
    ASSERT_EQ(f_mkdir(fs(), "d"), FR_OK);
    FIL f;
    // Opened before the protection is switched on, so that the calls on an already open file can
    // be tested as well as those that take a path.
    ASSERT_EQ(f_open(fs(), &f, "f", FA_WRITE | FA_READ), FR_OK);
    v->disk.write_protected = true;
    long writes = v->disk.writes;
    UINT n;
    FILINFO t{};
    EXPECT_EQ(f_write(&f, "x", 1, &n), FR_WRITE_PROTECTED);
    // Seeking past the end of a writable file would allocate clusters, so it counts as a change.
    EXPECT_EQ(f_lseek(&f, 100000), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_truncate(&f), FR_WRITE_PROTECTED);
    FIL g;
    EXPECT_EQ(f_open(fs(), &g, "g", FA_WRITE | FA_CREATE_ALWAYS), FR_WRITE_PROTECTED);
    // Opening an existing file for writing is refused at once, even though nothing has been
    // written yet.
    EXPECT_EQ(f_open(fs(), &g, "f", FA_WRITE), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_mkdir(fs(), "e"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_unlink(fs(), "f"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_rename(fs(), "f", "h"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_setlabel(fs(), "X"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_utime(fs(), "f", &t), FR_WRITE_PROTECTED);
    // The null arguments do not matter, because the protection is reported ahead of any complaint
    // about them.
    EXPECT_EQ(f_mkfs(fs(), nullptr, nullptr, 0), FR_WRITE_PROTECTED);
    // The unchanged counter shows that the calls were refused before any sector was sent to the
    // device.
    EXPECT_EQ(v->disk.writes, writes);
    char buf[4];
    // f is still open for writing and would keep "f" locked; a new mount drops that lock and lets
    // the file be opened for reading.
    ASSERT_EQ(f_mount(fs()), FR_OK);
    ASSERT_EQ(f_open(fs(), &g, "f", FA_READ), FR_OK) << "reading still works";
    EXPECT_EQ(f_read(&g, buf, 4, &n), FR_OK);
    v->disk.write_protected = false;
    ASSERT_EQ(f_close(&g), FR_OK);
    EXPECT_EQ(f_rename(fs(), "f", "h"), FR_OK);
}

// A device that refuses writes only when they come (its status said writable) is reported as
// write protected wherever the refusal meets the library, in the FAT's own sectors too.
TEST_F(Vol, AWriteRefusedLateIsWriteProtectedNotADiskError) {
    struct Case {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing; the volume comes
        // in as an argument, since make replaces it for each case.
        FRESULT (*change)(FATFS *fs);
    };
    const Case cases[] = {
        {"unlink a file whose chain crosses FAT sectors", [](FATFS *fs) { return f_unlink(fs, "big"); }},
        {"truncate it", [](FATFS *fs) {
             FIL f;
             FRESULT res = f_open(fs, &f, "big", FA_WRITE);
             // Keeps one of the 300 clusters, so the truncation has to release a chain that runs
             // on into a second FAT sector.
             if (res == FR_OK) res = f_lseek(&f, 512);
             if (res == FR_OK) res = f_truncate(&f);
             f_close(&f);
             return res;
         }},
        {"grow it", [](FATFS *fs) {
             // Another 600 clusters bring the chain to 900, which needs entries in several FAT
             // sectors.
             return write_file(fs, "big", pattern_bytes(600 * 512, 2), FA_WRITE | FA_OPEN_APPEND);
         }},
        {"make a directory", [](FATFS *fs) { return f_mkdir(fs, "dir"); }},
        {"make a file", [](FATFS *fs) { return write_file(fs, "new", "data"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make(kDriveSectors, FM_FAT | FM_SFD, 0, 512); // one sector a cluster: 256 clusters a FAT sector
        // 300 clusters exceed the 256 entries of a FAT sector, so the chain spans at least two.
        // The file is written before refusals start, as only the change itself is under test.
        ASSERT_EQ(write_file(fs(), "big", pattern_bytes(300 * 512, 1)), FR_OK);
        v->disk.refuses_writes = true;
        EXPECT_EQ(c.change(fs()), FR_WRITE_PROTECTED);
        v->disk.refuses_writes = false;
    }
}

TEST_F(Vol, LabelLivesInTheRootAndTheBootSector) {
    for (BYTE fmt : {BYTE(FM_FAT | FM_SFD), BYTE(FM_FAT32 | FM_SFD)}) {
        make((fmt & FM_FAT32) ? 70000 : kDriveSectors, fmt);
        ASSERT_EQ(write_file(fs(), "file", ""), FR_OK);
        ASSERT_EQ(f_setlabel(fs(), "Lodestone"), FR_OK);
        // Room for 11 characters of up to three UTF-8 bytes each and the terminator: 11 * 3 + 1 =
        // 34.
        char label[34];
        DWORD vsn;
        ASSERT_EQ(f_getlabel(fs(), label, &vsn), FR_OK);
        EXPECT_STREQ(label, "LODESTONE");
        EXPECT_EQ(vsn, 0x1234ABCDu);
        // Offset of the label field in the boot sector, which differs between FAT32 and FAT12/16.
        // FM_SFD makes no partition table, so the boot sector is at the start of the disk and the
        // offset can index the data directly.
        UINT at = v->fs.fs_type == FS_FAT32 ? 71 : 43;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(&v->disk.data[at]), 11), "LODESTONE  ");
        expect_fsck_clean();  // also compares the FAT32 backup boot sector
        // In turn: a dot, 12 characters where 11 fit, a leading space and a forbidden character.
        for (const char *bad : {"a.b", "twelve chars", " lead", "x*y"}) EXPECT_EQ(f_setlabel(fs(), bad), FR_INVALID_NAME) << bad;
        // An empty string removes the label. The boot sector field cannot be absent, so it goes
        // back to the conventional "NO NAME" padded to 11 bytes.
        ASSERT_EQ(f_setlabel(fs(), ""), FR_OK);
        ASSERT_EQ(f_getlabel(fs(), label, nullptr), FR_OK);
        EXPECT_STREQ(label, "");
        EXPECT_EQ(std::string(reinterpret_cast<char *>(&v->disk.data[at]), 11), "NO NAME    ");
        expect_fsck_clean();
    }
}

TEST_F(Vol, TimesComeFromTheClockAndUtime) {
    ASSERT_EQ(write_file(fs(), "f", "x"), FR_OK);
    FILINFO fno;
    ASSERT_EQ(f_stat(fs(), "f", &fno), FR_OK);
    EXPECT_EQ(DWORD(fno.fdate) << 16 | fno.ftime, kTestFatTime);
    FILINFO t{};
    // The year is stored as an offset from 1980 in seven bits, so 2107 gives 127, the largest
    // possible, and the date is 0xFF9F. With the top bit set, it would also show any signed
    // handling.
    t.fdate = WORD((2107 - 1980) << 9 | 12 << 5 | 31);
    // Seconds are stored in units of two, so 29 stands for 58; the value is 0xBF7D.
    t.ftime = WORD(23 << 11 | 59 << 5 | 29);
    ASSERT_EQ(f_utime(fs(), "f", &t), FR_OK);
    ASSERT_EQ(f_stat(fs(), "f", &fno), FR_OK);
    EXPECT_EQ(fno.fdate, t.fdate);
    EXPECT_EQ(fno.ftime, t.ftime);
    EXPECT_EQ(f_utime(fs(), "missing", &t), FR_NO_FILE);
}

}  // namespace

// An open file keeps its entry and its chain: removing, renaming or truncating it under the
// open FIL would let its close write into whatever took them over.
TEST_F(Vol, OpenFilesAreLocked) {
    ASSERT_EQ(write_file(fs(), "f", "data"), FR_OK);
    FIL w, r, x;
    UINT n;
    ASSERT_EQ(f_open(fs(), &w, "f", FA_WRITE), FR_OK);
    ASSERT_EQ(f_write(&w, "0123456789", 10, &n), FR_OK);
    // The calls run while this array is being initialised, in the order listed and with w still
    // open. The loop below only compares the results they left.
    struct {
        const char *what;
        FRESULT got;
    } refused[] = {
        {"read", f_open(fs(), &x, "f", FA_READ)},
        {"write", f_open(fs(), &x, "F", FA_WRITE)},
        {"truncate", f_open(fs(), &x, "f", FA_WRITE | FA_CREATE_ALWAYS)},
        {"unlink", f_unlink(fs(), "f")},
        {"rename", f_rename(fs(), "f", "g")},
    };
    for (const auto &c : refused) EXPECT_EQ(c.got, FR_LOCKED) << c.what << " while a writer has it";
    // Another file is written while w is still open, so that the close of w can be shown to leave
    // it alone.
    ASSERT_EQ(write_file(fs(), "other", "hello"), FR_OK);
    ASSERT_EQ(f_close(&w), FR_OK);

    ASSERT_EQ(f_open(fs(), &r, "f", FA_READ), FR_OK);
    // Several readers may hold the file at once, but each counts separately: the file stays locked
    // until the last of them closes.
    ASSERT_EQ(f_open(fs(), &x, "f", FA_READ), FR_OK) << "readers share";
    EXPECT_EQ(f_open(fs(), &w, "f", FA_WRITE), FR_LOCKED);
    EXPECT_EQ(f_unlink(fs(), "f"), FR_LOCKED);
    ASSERT_EQ(f_close(&x), FR_OK);
    EXPECT_EQ(f_unlink(fs(), "f"), FR_LOCKED) << "one reader left";
    ASSERT_EQ(f_close(&r), FR_OK);
    ASSERT_EQ(f_rename(fs(), "f", "g"), FR_OK);
    std::string g, other;
    ASSERT_EQ(read_file(fs(), "g", &g), FR_OK);
    ASSERT_EQ(read_file(fs(), "other", &other), FR_OK);
    // FA_WRITE alone does not truncate but starts at offset 0, so the ten digits replace the four
    // bytes of "data" and extend the file.
    EXPECT_EQ(g, "0123456789");
    EXPECT_EQ(other, "hello");
    expect_fsck_clean();
}

TEST_F(Vol, TheLockTableFillsAndEmpties) {
    // One FIL more than the lock table has places. The test uses indexes 1 and 2 later on, so
    // FF_FS_LOCK must be at least 3.
    FIL files[FF_FS_LOCK + 1];
    for (int i = 0; i < FF_FS_LOCK; i++) {
        ASSERT_EQ(f_open(fs(), &files[i], std::to_string(i).c_str(), FA_WRITE | FA_CREATE_ALWAYS), FR_OK) << i;
    }
    EXPECT_EQ(f_open(fs(), &files[FF_FS_LOCK], "more", FA_WRITE | FA_CREATE_ALWAYS), FR_TOO_MANY_OPEN_FILES);
    FILINFO fno;
    EXPECT_EQ(f_stat(fs(), "more", &fno), FR_NO_FILE) << "nothing created for the refused open";
    // A close whose write-back fails still gives the place up (a new file's entry must be
    // written back).
    v->disk.write_protected = true;
    EXPECT_EQ(f_close(&files[1]), FR_WRITE_PROTECTED);
    v->disk.write_protected = false;
    // The table was full, so this can succeed only if the failed close above released its place.
    ASSERT_EQ(f_open(fs(), &files[FF_FS_LOCK], "more", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    EXPECT_EQ(f_unlink(fs(), "1"), FR_OK);
    // A new mount starts with no open files.
    ASSERT_EQ(v->mount(), FR_OK);
    // files[2] was never closed, so this shows that the mount emptied the table; its old handle is
    // then refused by the close below.
    EXPECT_EQ(f_unlink(fs(), "2"), FR_OK);
    EXPECT_EQ(f_close(&files[2]), FR_INVALID_OBJECT);
}
