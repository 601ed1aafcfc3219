// Volumes: the FAT type by cluster count, partitions, formatting choices, mount failures,
// FSInfo, and the cache invalidation the USB drive relies on.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fat/fat_test_util.h"

using namespace fattest;

namespace {

void put32(std::vector<uint8_t> &d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) d[at + i] = uint8_t(v >> (8 * i));
}
void put16(std::vector<uint8_t> &d, size_t at, uint16_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}

// A bare volume with exactly `clusters` one-sector clusters, laid out for FAT32 or FAT12/16.
MemDisk synthetic_volume(uint32_t clusters, bool fat32_layout) {
    uint32_t rsv = fat32_layout ? 32 : 1, root = fat32_layout ? 0 : 32, bits = fat32_layout ? 32 : clusters <= 4084 ? 12 : 16;
    uint32_t fatsz = ((clusters + 2) * bits / 8 + 511) / 512 + 1;
    uint32_t total = rsv + fatsz + root + clusters;
    MemDisk d(total);
    auto &b = d.data;
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    memcpy(&b[3], "SYNTHETC", 8);
    put16(b, 11, 512);
    b[13] = 1;
    put16(b, 14, uint16_t(rsv));
    b[16] = 1;
    put16(b, 17, uint16_t(root * 16));
    b[21] = 0xF8;
    put32(b, 32, total);
    size_t ext = 36;
    if (fat32_layout) {
        put32(b, 36, fatsz);
        put32(b, 44, 2);
        put16(b, 48, 1);
        ext = 64;
        put32(b, 512, 0x41615252);
        put32(b, 512 + 484, 0x61417272);
        put32(b, 512 + 488, clusters - 1);
        put32(b, 512 + 492, 2);
        put32(b, 512 + 508, 0xAA550000);
    } else {
        put16(b, 22, uint16_t(fatsz));
    }
    b[ext + 2] = 0x29;
    memcpy(&b[ext + 7], "NO NAME    ", 11);
    b[510] = 0x55, b[511] = 0xAA;
    size_t fat = size_t(rsv) * 512;
    if (fat32_layout) put32(b, fat, 0x0FFFFFF8), put32(b, fat + 4, 0x0FFFFFFF), put32(b, fat + 8, 0x0FFFFFFF);
    else if (bits == 16) put32(b, fat, 0xFFFFFFF8);
    else put32(b, fat, 0x00FFFFF8);
    return d;
}

TEST(FatType, FollowsTheClusterCountAsFsckDoes) {
    struct Case {
        uint32_t clusters;
        bool fat32_layout;
        int want;  // our type, 0 = refused
        const char *fsck_says;  // nullptr: fsck refuses too
    };
    // A FAT32 layout with 65524 clusters is FAT16 by the count, with no root directory area:
    // we refuse it, where fsck.fat only warns.
    const Case cases[] = {
        {4084, false, FS_FAT12, "12 bit entries"}, {4085, false, FS_FAT16, "16 bit entries"},
        {65524, false, FS_FAT16, "16 bit entries"}, {65525, false, 0, nullptr},
        {65525, true, FS_FAT32, "32 bit entries"}, {65524, true, 0, "32 bit entries"},
    };
    TempDir tmp;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.clusters) + (c.fat32_layout ? " FAT32 layout" : " FAT12/16 layout"));
        Volume v(synthetic_volume(c.clusters, c.fat32_layout));
        FRESULT res = v.mount();
        EXPECT_EQ(res, c.want ? FR_OK : FR_NO_FILESYSTEM);
        if (c.want) {
            EXPECT_EQ(v.fs.fs_type, c.want);
            EXPECT_EQ(v.fs.n_fatent - 2, c.clusters);
            ASSERT_EQ(write_file(&v.fs, "probe.txt", "x"), FR_OK);
        }
        std::string img = tmp.path("t.img");
        v.disk.save(img);
        CommandResult r = run("fsck.fat -n -v " + quote(img));
        if (c.fsck_says) EXPECT_NE(r.out.find(c.fsck_says), std::string::npos) << r.out;
        else EXPECT_NE(r.rc, 0) << r.out;
    }
}

// The drive's layout: a partition table in sector 0 naming one partition from sector 1.
MemDisk partitioned(uint32_t sectors) {
    MemDisk d(sectors);
    uint8_t *p = &d.data[446];
    p[1] = p[2] = p[3] = 0xFF;
    p[4] = 0x06;
    p[5] = p[6] = p[7] = 0xFF;
    put32(d.data, 446 + 8, 1);
    put32(d.data, 446 + 12, sectors - 1);
    d.data[510] = 0x55, d.data[511] = 0xAA;
    return d;
}

TEST(Partitions, FormatAndMountInsidePartitionOne) {
    Volume v(partitioned(kDriveSectors + 1), 1);
    std::vector<uint8_t> mbr(v.disk.data.begin(), v.disk.data.begin() + 512);
    EXPECT_EQ(v.mount(), FR_NO_FILESYSTEM);
    v.disk.allowed_first = 1;  // sector 0 is the device's, never ours
    MKFS_PARM opt{FM_ANY, 0, 0, 0, 0};
    ASSERT_EQ(f_mkfs(&v.fs, &opt, nullptr, 0), FR_OK);
    ASSERT_EQ(v.mount(), FR_OK);
    EXPECT_EQ(v.fs.volbase, 1u);
    EXPECT_EQ(v.fs.fs_type, FS_FAT16);
    ASSERT_EQ(write_file(&v.fs, "code.py", "print(\"Hello World!\")\n"), FR_OK);
    ASSERT_EQ(f_setlabel(&v.fs, "LODESTONE"), FR_OK);
    EXPECT_FALSE(v.disk.stray_write);
    EXPECT_TRUE(std::equal(mbr.begin(), mbr.end(), v.disk.data.begin()));
    // Part 0 finds the first FAT partition behind the table as well.
    Volume any(v.disk, 0);
    ASSERT_EQ(any.mount(), FR_OK);
    EXPECT_EQ(any.fs.volbase, 1u);
    TempDir tmp;
    v.disk.save(tmp.path("d.img"));
    CommandResult r = run("mtype -i " + quote(tmp.path("d.img") + "@@512") + " ::code.py");
    EXPECT_EQ(r.out, "print(\"Hello World!\")\n");
    // Without FM_SFD and without a partition, mkfs writes its own table.
    Volume fresh{MemDisk(20000)};
    MKFS_PARM fat{FM_FAT, 0, 0, 0, 0};
    ASSERT_EQ(f_mkfs(&fresh.fs, &fat, nullptr, 0), FR_OK);
    ASSERT_EQ(fresh.mount(), FR_OK);
    EXPECT_EQ(fresh.fs.volbase, 63u);
    fresh.disk.save(tmp.path("p.img"));
    r = run("blkid -p " + quote(tmp.path("p.img")));
    EXPECT_NE(r.out.find("PTTYPE=\"dos\""), std::string::npos) << r.out;
}

TEST(Mkfs, TypeChoiceAndTheFat32Retry) {
    {
        Volume v{MemDisk(kDriveSectors)};
        EXPECT_EQ(format(&v.disk, FM_FAT32 | FM_SFD), FR_MKFS_ABORTED) << "too small for FAT32";
        ASSERT_EQ(format(&v.disk, FM_ANY | FM_SFD), FR_OK);
        ASSERT_EQ(v.mount(), FR_OK);
        EXPECT_EQ(v.fs.fs_type, FS_FAT16);
        EXPECT_EQ(format(&v.disk, FM_FAT | FM_SFD, 3), FR_INVALID_PARAMETER);
        EXPECT_EQ(format(&v.disk, FM_FAT | FM_SFD, 1, 3 * 512), FR_INVALID_PARAMETER);
        EXPECT_EQ(format(&v.disk, FM_FAT | FM_SFD, 1, 0, 0, 17), FR_INVALID_PARAMETER);
    }
    // Too large for FAT16 even with the largest default cluster: FAT only aborts, then FAT32.
    SparseDisk big(5000000);
    FATFS fs{};
    fs.drv = &big;
    MKFS_PARM fat{FM_FAT | FM_SFD, 0, 0, 0, 0}, fat32{FM_FAT32 | FM_SFD, 2, 0, 0, 0};
    EXPECT_EQ(f_mkfs(&fs, &fat, nullptr, 0), FR_MKFS_ABORTED);
    ASSERT_EQ(f_mkfs(&fs, &fat32, nullptr, 0), FR_OK);
    ASSERT_EQ(f_mount(&fs), FR_OK);
    EXPECT_EQ(fs.fs_type, FS_FAT32);
    DWORD nfree;
    ASSERT_EQ(f_getfree(&fs, &nfree), FR_OK);
    EXPECT_EQ(nfree, fs.n_fatent - 3) << "all but the root cluster";
    EXPECT_EQ(fs.n_fats, 2);
}

// Formats over a spread of sizes, including both sides of every type change: each volume
// mounts as the type fsck.fat reads in it, takes a file, and checks clean.
TEST(Mkfs, EverySizeGivesAVolumeFsckAccepts) {
    TempDir tmp;
    const size_t sizes[] = {128, 300, 2880, 4200, 8200, 8300, 8400, 9000,
                            kDriveSectors, 32680, 65535, 65536, 70000, 140000};
    for (size_t sectors : sizes) {
        for (BYTE fmt : {BYTE(FM_ANY | FM_SFD), BYTE(FM_FAT32 | FM_SFD)}) {
            for (BYTE n_fat : {1, 2}) {
                SCOPED_TRACE(std::to_string(sectors) + " sectors, format " + std::to_string(fmt) + ", " + std::to_string(n_fat) + " FATs");
                Volume v{MemDisk(sectors)};
                FRESULT res = format(&v.disk, fmt, n_fat);
                if (fmt & FM_FAT) {
                    ASSERT_EQ(res, FR_OK);
                }
                if (res == FR_MKFS_ABORTED && sectors < 66000) continue;  // too small for FAT32
                ASSERT_EQ(res, FR_OK);
                ASSERT_EQ(v.mount(), FR_OK);
                ASSERT_EQ(write_file(&v.fs, "a file.txt", pattern_bytes(1500, 3)), FR_OK);
                std::string img = tmp.path("m.img");
                v.disk.save(img);
                CommandResult r = run("fsck.fat -n -v " + quote(img));
                const char *bits = v.fs.fs_type == FS_FAT12 ? "12 bit entries" : v.fs.fs_type == FS_FAT16 ? "16 bit entries" : "32 bit entries";
                EXPECT_NE(r.out.find(bits), std::string::npos) << r.out;
                std::string report;
                EXPECT_TRUE(fsck_clean(img, &report)) << report;
            }
        }
    }
}

TEST(Mount, Failures) {
    Volume blank{MemDisk(2048)};
    EXPECT_EQ(blank.mount(), FR_NO_FILESYSTEM);
    Volume unreadable{MemDisk(0)};
    EXPECT_EQ(unreadable.mount(), FR_DISK_ERR);
    FATFS none{};
    EXPECT_EQ(f_mount(&none), FR_NOT_READY);
    EXPECT_EQ(f_opendir(&none, nullptr, "/"), FR_INVALID_OBJECT);
    FIL f;
    EXPECT_EQ(f_open(&none, &f, "x", FA_READ), FR_NOT_ENABLED);
    // A volume claiming more sectors than the device holds.
    Volume cut{MemDisk(4000)};
    ASSERT_EQ(format(&cut.disk, FM_FAT | FM_SFD), FR_OK);
    cut.disk.data.resize(3000 * 512);
    EXPECT_EQ(cut.mount(), FR_NO_FILESYSTEM);
}

TEST(Fat32, FsinfoAndReservedBitsAreKept) {
    Volume v{MemDisk(70000)};
    ASSERT_EQ(format(&v.disk, FM_FAT32 | FM_SFD), FR_OK);
    ASSERT_EQ(v.mount(), FR_OK);
    // Reserved high bits on a free entry must survive its allocation.
    size_t fat = size_t(v.fs.fatbase) * 512;
    v.disk.data[fat + 4 * 4 + 3] = 0xF0;
    ASSERT_EQ(v.mount(), FR_OK);
    ASSERT_EQ(write_file(&v.fs, "f", pattern_bytes(5 * 512, 1)), FR_OK);
    EXPECT_EQ(v.disk.data[fat + 4 * 4 + 3] & 0xF0, 0xF0);
    EXPECT_NE(v.disk.data[fat + 4 * 4], 0) << "cluster 4 was used";
    DWORD nfree;
    ASSERT_EQ(f_getfree(&v.fs, &nfree), FR_OK);
    uint32_t fsinfo_free;
    memcpy(&fsinfo_free, &v.disk.data[512 + 488], 4);
    EXPECT_EQ(fsinfo_free, nfree);
    TempDir tmp;
    v.disk.save(tmp.path("v.img"));
    std::string report;
    EXPECT_TRUE(fsck_clean(tmp.path("v.img"), &report)) << report;
}

// The USB host writes blocks behind the library's back; after invalidation the library sees
// them, including a changed free count.
TEST(CacheInvalidate, MakesHostWritesVisible) {
    Volume v{MemDisk(kDriveSectors)};
    ASSERT_EQ(format(&v.disk, FM_FAT | FM_SFD), FR_OK);
    ASSERT_EQ(v.mount(), FR_OK);
    ASSERT_EQ(write_file(&v.fs, "mine.txt", "mine"), FR_OK);
    DWORD before;
    ASSERT_EQ(f_getfree(&v.fs, &before), FR_OK);
    FILINFO fno;
    ASSERT_EQ(f_stat(&v.fs, "mine.txt", &fno), FR_OK);  // the root sector is now in the window
    TempDir tmp;
    std::string img = tmp.path("host.img");
    v.disk.save(img);
    std::string host_file = tmp.path("h");
    { FILE *f = fopen(host_file.c_str(), "wb"); fwrite("from host", 1, 9, f); fclose(f); }
    ASSERT_EQ(run("mcopy -i " + quote(img) + " " + quote(host_file) + " ::host.txt").rc, 0);
    MemDisk host = MemDisk::from_file(img);
    for (LBA_t s = 0; s < host.sectors(); s++) {
        if (memcmp(&host.data[s * 512], &v.disk.data[s * 512], 512)) {
            memcpy(&v.disk.data[s * 512], &host.data[s * 512], 512);
            fat_cache_invalidate(&v.fs, s, 1);
        }
    }
    std::string back;
    ASSERT_EQ(read_file(&v.fs, "HOST.TXT", &back), FR_OK);
    EXPECT_EQ(back, "from host");
    DWORD after;
    ASSERT_EQ(f_getfree(&v.fs, &after), FR_OK);
    EXPECT_EQ(after, before - 1);
}

}  // namespace
