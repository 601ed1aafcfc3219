// The drive against the real FAT tools: with the board off the flash image is the FAT volume,
// so mtools and fsck.fat work on it directly, in both directions.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ports/zephyr/sim/flash_map.h"
#include "supervisor/flash.h"
#include "supervisor/shared/filesystem.h"
#include "tests/storage/storage_test_util.h"

using namespace storagetest;

namespace {

constexpr uint32_t blocks_per_page_of_area = LODESTONE_FLASH_PAGE_SIZE / FILESYSTEM_BLOCK_SIZE;

class DriveTools : public DriveTest {
protected:
    // The board goes off: everything cached is written, then RAM is lost.
    void power_off() {
        filesystem_flush();
        reboot();
    }
    CommandResult mtools(const std::string &cmd) { return run(cmd); }
    std::string mtype(const std::string &name) { return run("mtype -i " + quote(image()) + " " + quote("::" + name)).out; }
    void host_file(const std::string &name, const std::string &data) {
        std::ofstream(path(name), std::ios::binary) << data;
    }
    FATFS *fs() { return &filesystem_lodestone()->fatfs; }
};

TEST_F(DriveTools, BlankFlashBecomesTheDefaultDrive) {
    EXPECT_FALSE(filesystem_init(false, false)) << "no drive may be made unless allowed";
    reboot();
    ASSERT_TRUE(filesystem_init(true, false));
    power_off();

    std::string report;
    EXPECT_TRUE(fsck_clean(image(), &report)) << report;
    EXPECT_EQ(run("mlabel -s -i " + quote(image()) + " ::").out, " Volume label is LODESTONE  \n"); // the 11-byte field, padded
    EXPECT_EQ(mtype("code.py"), "print(\"Hello World!\")\n");
    EXPECT_EQ(mtype("sd/placeholder.txt"), "SD cards mounted at /sd will hide this file from Python.\n");
    CommandResult listing = run("mdir -a -b -/ -i " + quote(image()) + " ::");
    ASSERT_EQ(listing.rc, 0) << listing.out;
    for (const char *name : {"::/.fseventsd/no_log", "::/.metadata_never_index", "::/.Trashes", "::/.Trash-1000",
                             "::/sd/placeholder.txt", "::/settings.toml", "::/code.py", "::/lib/"}) {
        EXPECT_NE(listing.out.find(std::string(name) + "\n"), std::string::npos) << name << " in\n" << listing.out;
    }
    EXPECT_EQ(run("mdir -i " + quote(image()) + " ::settings.toml").rc, 0);

    // A drive that exists is mounted as it is, never made again.
    ASSERT_EQ(run("mcopy -o -i " + quote(image()) + " /dev/null ::code.py").rc, 0);
    ASSERT_TRUE(filesystem_init(true, false));
    std::string code;
    EXPECT_EQ(read_file(fs(), "/code.py", &code), FR_OK);
    EXPECT_EQ(code, "");
}

TEST_F(DriveTools, FilesCopiedWithTheBoardOffAreReadByTheBoard) {
    ASSERT_TRUE(filesystem_init(true, false));
    power_off();
    std::string big = pattern_bytes(300000, 3), small = "a = 1\n";
    host_file("big.bin", big);
    host_file("small.py", small);
    std::string img = quote(image());
    ASSERT_EQ(run("mmd -i " + img + " ::lib/deep ::lib/deep/er").rc, 0);
    ASSERT_EQ(run("mcopy -i " + img + " " + quote(path("small.py")) + " ::lib/deep/er/A\\ Rather\\ Long\\ Module\\ Name.py").rc, 0);
    ASSERT_EQ(run("mcopy -i " + img + " " + quote(path("big.bin")) + " ::big.bin").rc, 0);
    // Deleting a file between two copies leaves the next one fragmented.
    ASSERT_EQ(run("mcopy -i " + img + " " + quote(path("small.py")) + " ::gap.py").rc, 0);
    ASSERT_EQ(run("mdel -i " + img + " ::big.bin").rc, 0);
    ASSERT_EQ(run("mcopy -i " + img + " " + quote(path("big.bin")) + " ::again.bin").rc, 0);

    ASSERT_TRUE(filesystem_init(false, false));
    std::string got;
    EXPECT_EQ(read_file(fs(), "/lib/deep/er/a rather long module name.py", &got), FR_OK);
    EXPECT_EQ(got, small);
    EXPECT_EQ(read_file(fs(), "/again.bin", &got), FR_OK);
    EXPECT_TRUE(got == big) << got.size() << " bytes";
}

TEST_F(DriveTools, FilesWrittenByTheBoardAreReadByMtools) {
    ASSERT_TRUE(filesystem_init(true, false));
    std::string one = pattern_bytes(70000, 1), two = pattern_bytes(9000, 2);
    ASSERT_EQ(f_mkdir(fs(), "/lib/Sub Folder"), FR_OK);
    // Interleaved growth fragments both files.
    FIL a, b;
    ASSERT_EQ(f_open(fs(), &a, "/lib/Sub Folder/First File.bin", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    ASSERT_EQ(f_open(fs(), &b, "/second.txt", FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    for (size_t off = 0; off < one.size(); off += 5000) {
        UINT n;
        ASSERT_EQ(f_write(&a, one.data() + off, (UINT)std::min<size_t>(5000, one.size() - off), &n), FR_OK);
        if (off < two.size()) {
            ASSERT_EQ(f_write(&b, two.data() + off, (UINT)std::min<size_t>(5000, two.size() - off), &n), FR_OK);
        }
    }
    ASSERT_EQ(f_close(&a), FR_OK);
    ASSERT_EQ(f_close(&b), FR_OK);
    power_off();

    EXPECT_TRUE(mtype("lib/Sub Folder/First File.bin") == one);
    EXPECT_TRUE(mtype("second.txt") == two);
    std::string report;
    EXPECT_TRUE(fsck_clean(image(), &report)) << report;
}

// A volume made for the earlier layout (the area up to the scratch page, without the journal
// pages) is neither formatted over nor written: it is mounted read-only as it was, and a forced
// format gives a drive of the current layout.
TEST_F(DriveTools, ADriveOfTheEarlierLayoutIsKeptReadOnlyUntilErased) {
    const uint32_t earlier_blocks = LODESTONE_FLASH_AREA_SIZE / FILESYSTEM_BLOCK_SIZE - blocks_per_page_of_area;
    std::string img = quote(image());
    ASSERT_EQ(run("mkfs.fat -g 1/8 -C -n OLD " + img + " " + std::to_string(earlier_blocks / 2)).rc, 0);
    host_file("notes.txt", "kept\n");
    ASSERT_EQ(run("mcopy -i " + img + " " + quote(path("notes.txt")) + " ::notes.txt").rc, 0);
    const std::string volume_md5 =
        "head -c " + std::to_string(earlier_blocks * FILESYSTEM_BLOCK_SIZE) + " " + img + " | md5sum";
    std::string before = run(volume_md5).out;

    ASSERT_TRUE(filesystem_init(true, false));
    EXPECT_TRUE(supervisor_flash_is_read_only());
    EXPECT_EQ(supervisor_flash_get_block_count(), earlier_blocks);
    std::string got;
    EXPECT_EQ(read_file(fs(), "/notes.txt", &got), FR_OK);
    EXPECT_EQ(got, "kept\n");
    EXPECT_EQ(write_file(fs(), "/new.txt", "x"), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_mkdir(fs(), "/dir"), FR_WRITE_PROTECTED);
    power_off();
    EXPECT_EQ(run(volume_md5).out, before) << "not a byte written";

    ASSERT_TRUE(filesystem_init(false, true)); // what storage.erase_filesystem() does
    EXPECT_FALSE(supervisor_flash_is_read_only());
    EXPECT_EQ(supervisor_flash_get_block_count(), earlier_blocks - 2 * blocks_per_page_of_area);
    EXPECT_EQ(write_file(fs(), "/new.txt", "x"), FR_OK);
    power_off();
    std::string report;
    EXPECT_TRUE(fsck_clean(image(), &report)) << report;
    ASSERT_TRUE(filesystem_init(false, false));
    EXPECT_FALSE(supervisor_flash_is_read_only());
}

} // namespace
