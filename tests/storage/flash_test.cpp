// The simulated NOR flash, the flash layer's RAM cache and scratch page, the drive's block
// device with its made-up partition table, and the delayed flush through the supervisor tick.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "extmod/vfs_fat.h"
#include "lib/rtos/os_errno.h"
#include "ports/zephyr/sim/flash_map.h"
#include "ports/zephyr/sim/flash_sim.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/flash.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/filesystem.h"
#include "tests/storage/storage_test_util.h"

using namespace storagetest;

namespace {

constexpr size_t B = FILESYSTEM_BLOCK_SIZE;
constexpr uint32_t blocks_per_page = LODESTONE_FLASH_PAGE_SIZE / B;

std::vector<uint8_t> block_of(uint8_t fill) { return std::vector<uint8_t>(B, fill); }

std::vector<uint8_t> flash_bytes(off_t off, size_t len) {
    const flash_area *fa;
    EXPECT_EQ(flash_area_open(LODESTONE_FLASH_AREA_ID, &fa), 0);
    std::vector<uint8_t> out(len);
    EXPECT_EQ(flash_area_read(fa, off, out.data(), len), 0);
    return out;
}

std::vector<uint8_t> read_block(uint32_t block) {
    std::vector<uint8_t> out(B);
    EXPECT_EQ(supervisor_flash_read_blocks(out.data(), block, 1), 0u);
    return out;
}

void write_block(uint32_t block, uint8_t fill) {
    std::vector<uint8_t> data = block_of(fill);
    ASSERT_EQ(supervisor_flash_write_blocks(data.data(), block, 1), 0u);
}

using FlashSim = DriveTest;
using FlashLayer = DriveTest;
using Drive = DriveTest;

TEST_F(FlashSim, BehavesAsNorFlash) {
    const flash_area *fa;
    ASSERT_EQ(flash_area_open(LODESTONE_FLASH_AREA_ID, &fa), 0);
    EXPECT_EQ(std::filesystem::file_size(image()), (uintmax_t)LODESTONE_FLASH_AREA_SIZE);
    EXPECT_EQ(flash_bytes(LODESTONE_FLASH_AREA_SIZE - 4, 4), std::vector<uint8_t>(4, 0xFF));

    uint8_t b = 0x0F;
    EXPECT_EQ(flash_area_write(fa, 100, &b, 1), 0);
    b = 0xFF; // programming the erase value changes nothing and is allowed anywhere
    EXPECT_EQ(flash_area_write(fa, 100, &b, 1), 0);
    EXPECT_EQ(flash_sim_stats().program_violations, 0u);
    b = 0xF0; // over a programmed byte: refused, and the chip keeps the AND
    EXPECT_EQ(flash_area_write(fa, 100, &b, 1), -OS_EIO);
    EXPECT_EQ(flash_sim_stats().program_violations, 1u);
    EXPECT_EQ(flash_bytes(100, 1)[0], 0x00);

    EXPECT_EQ(flash_area_erase(fa, 100, LODESTONE_FLASH_PAGE_SIZE), -OS_EINVAL);
    EXPECT_EQ(flash_area_erase(fa, 0, 100), -OS_EINVAL);
    EXPECT_EQ(flash_area_erase(fa, 0, LODESTONE_FLASH_PAGE_SIZE), 0);
    EXPECT_EQ(flash_bytes(100, 1)[0], 0xFF);
    EXPECT_EQ(flash_sim_page_erase_count(0), 1u);
    EXPECT_EQ(flash_area_read(fa, LODESTONE_FLASH_AREA_SIZE - 1, &b, 2), -OS_EINVAL);
}

TEST_F(FlashSim, InjectedFailuresHitOnlyTheNextOperations) {
    const flash_area *fa;
    ASSERT_EQ(flash_area_open(LODESTONE_FLASH_AREA_ID, &fa), 0);
    uint8_t b = 0x12;
    flash_sim_fail_next(FLASH_SIM_PROGRAM, 2);
    EXPECT_EQ(flash_area_write(fa, 0, &b, 1), -OS_EIO);
    EXPECT_EQ(flash_area_write(fa, 0, &b, 1), -OS_EIO);
    EXPECT_EQ(flash_bytes(0, 1)[0], 0xFF);
    EXPECT_EQ(flash_area_write(fa, 0, &b, 1), 0);
    flash_sim_fail_next(FLASH_SIM_ERASE, 1);
    EXPECT_EQ(flash_area_erase(fa, 0, LODESTONE_FLASH_PAGE_SIZE), -OS_EIO);
    EXPECT_EQ(flash_bytes(0, 1)[0], 0x12);
    flash_sim_fail_next(FLASH_SIM_READ, 1);
    EXPECT_EQ(flash_area_read(fa, 0, &b, 1), -OS_EIO);
    EXPECT_EQ(flash_area_read(fa, 0, &b, 1), 0);

    // A power cut tears the operation it meets and stops everything after it.
    std::vector<uint8_t> data(64, 0x00);
    flash_sim_cut_power_after(1);
    EXPECT_EQ(flash_area_write(fa, 1024, data.data(), data.size()), -OS_EIO);
    EXPECT_TRUE(flash_sim_power_is_cut());
    EXPECT_EQ(flash_area_read(fa, 1024, &b, 1), -OS_EIO);
    flash_sim_restore_power();
    std::vector<uint8_t> torn = flash_bytes(1024, 64);
    EXPECT_EQ(std::vector<uint8_t>(torn.begin(), torn.begin() + 32), std::vector<uint8_t>(32, 0x00));
    EXPECT_EQ(std::vector<uint8_t>(torn.begin() + 32, torn.end()), std::vector<uint8_t>(32, 0xFF));
}

TEST_F(FlashLayer, WritesWithinOnePageAreGatheredIntoOneErase) {
    supervisor_flash_init();
    EXPECT_EQ(supervisor_flash_get_block_count(), 16312u);
    const uint32_t first = blocks_per_page; // page 1
    for (uint32_t i = 0; i < blocks_per_page; i++) write_block(first + i, 0xA0 + i);
    EXPECT_EQ(flash_sim_page_erase_count(1), 0u) << "erased blocks are programmed directly";
    for (int round = 0; round < 3; round++) {
        for (uint32_t i = 0; i < blocks_per_page; i++) write_block(first + i, (uint8_t)(0x10 * round + i));
    }
    // A write to an erased block of another page goes straight to the flash.
    uint64_t programs = flash_sim_stats().programs;
    write_block(40, 0x55);
    EXPECT_EQ(flash_sim_stats().programs, programs + 1);
    EXPECT_EQ(flash_bytes(40 * B, B), block_of(0x55));
    EXPECT_EQ(read_block(first + 3), block_of(0x23)) << "reads see the cache";
    EXPECT_EQ(flash_sim_page_erase_count(1), 0u);

    supervisor_flash_flush();
    EXPECT_EQ(flash_sim_page_erase_count(1), 1u);
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        EXPECT_EQ(flash_bytes((first + i) * B, B), block_of((uint8_t)(0x20 + i)));
    }
    EXPECT_EQ(flash_sim_stats().program_violations, 0u);
}

// Without room for the RAM cache the page's new blocks go to the scratch page. A block written
// twice before a flush must not be programmed there twice (the flash would keep the AND of both).
TEST_F(FlashLayer, ScratchPageTakesEachBlockOncePerPageCycle) {
    supervisor_flash_init(); // the flags first, then nothing is left for the cache
    while (port_malloc(16, false) != nullptr) {
    }
    write_block(2, 0x3C); // neighbours in the same page, programmed directly
    write_block(3, 0xA5);
    write_block(3, 0x5A);
    write_block(3, 0x0F);
    write_block(3, 0xF0);
    EXPECT_EQ(read_block(3), block_of(0xF0));
    EXPECT_EQ(read_block(2), block_of(0x3C));
    supervisor_flash_flush();
    EXPECT_EQ(flash_bytes(3 * B, B), block_of(0xF0));
    EXPECT_EQ(flash_bytes(2 * B, B), block_of(0x3C));
    EXPECT_EQ(flash_sim_stats().program_violations, 0u);
}

struct FailureCase {
    const char *name;
    bool ram_cache;
    flash_sim_op_t op;
};

// A write-back that fails keeps everything: reads still see the new data and the next flush
// completes the work, without ever programming over unerased bytes.
TEST_F(FlashLayer, FailedWriteBackLosesNothing) {
    const FailureCase cases[] = {
        {"cache, erase fails", true, FLASH_SIM_ERASE},   {"cache, program fails", true, FLASH_SIM_PROGRAM},
        {"cache, read fails", true, FLASH_SIM_READ},     {"scratch, erase fails", false, FLASH_SIM_ERASE},
        {"scratch, program fails", false, FLASH_SIM_PROGRAM}, {"scratch, read fails", false, FLASH_SIM_READ},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        reboot();
        supervisor_flash_init();
        if (!c.ram_cache) {
            while (port_malloc(16, false) != nullptr) {
            }
        }
        uint32_t page = 100;
        for (uint32_t i = 0; i < blocks_per_page; i++) write_block(page * blocks_per_page + i, (uint8_t)i);
        write_block(page * blocks_per_page + 1, 0x77); // a page cycle
        flash_sim_fail_next(c.op, 1);
        supervisor_flash_flush();
        EXPECT_EQ(read_block(page * blocks_per_page + 1), block_of(0x77));
        EXPECT_EQ(read_block(page * blocks_per_page + 2), block_of(2));
        flash_sim_fail_next(c.op, 0);
        supervisor_flash_flush();
        EXPECT_EQ(flash_bytes((page * blocks_per_page + 1) * B, B), block_of(0x77));
        EXPECT_EQ(flash_bytes((page * blocks_per_page + 2) * B, B), block_of(2));
        EXPECT_EQ(flash_sim_stats().program_violations, 0u);
        EXPECT_FALSE(supervisor_flash_is_dirty());
        // Leave the flash erased for the next case.
        const flash_area *fa;
        ASSERT_EQ(flash_area_open(LODESTONE_FLASH_AREA_ID, &fa), 0);
        ASSERT_EQ(flash_area_erase(fa, page * LODESTONE_FLASH_PAGE_SIZE, LODESTONE_FLASH_PAGE_SIZE), 0);
        ASSERT_EQ(flash_area_erase(fa, LODESTONE_FLASH_AREA_SIZE - LODESTONE_FLASH_PAGE_SIZE,
                                   LODESTONE_FLASH_PAGE_SIZE), 0);
    }
}

TEST_F(FlashLayer, OutOfRangeBlocksAndMissingFlashFail) {
    supervisor_flash_init();
    std::vector<uint8_t> buf(2 * B);
    EXPECT_EQ(supervisor_flash_read_blocks(buf.data(), 16311, 2), 1u);
    EXPECT_EQ(supervisor_flash_write_blocks(buf.data(), 16312, 1), 1u);
    EXPECT_EQ(supervisor_flash_write_blocks(buf.data(), 0xFFFFFFFFu, 2), 1u);
    EXPECT_EQ(flash_sim_stats().programs, 0u) << "the scratch page is never reachable as a block";

    reboot();
    flash_sim_close();
    const char *image_path = flash_sim_image_path();
    flash_sim_set_image_path("/nonexistent-dir/drive.img");
    supervisor_flash_init();
    EXPECT_EQ(supervisor_flash_get_block_count(), 0u);
    EXPECT_EQ(supervisor_flash_read_blocks(buf.data(), 0, 1), 1u);
    flash_sim_set_image_path(image_path);
}

// ---- The drive's block device ----

struct DriveDevice {
    fs_user_mount_t vfs{};
    DriveDevice() { supervisor_flash_init_vfs(&vfs); }
};

TEST_F(Drive, BlockZeroIsAMadeUpPartitionTable) {
    DriveDevice d;
    std::vector<uint8_t> buf(2 * B, 0xEE);
    ASSERT_EQ(kt_vfs_blockdev_read(&d.vfs.blockdev, 0, 2, buf.data()), 0);
    const uint8_t entry[16] = {0x00, 0xFF, 0xFF, 0xFF, 0x06, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xB8, 0x3F, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 446), std::vector<uint8_t>(446, 0));
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 446, buf.begin() + 462), std::vector<uint8_t>(entry, entry + 16));
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 462, buf.begin() + 510), std::vector<uint8_t>(48, 0));
    EXPECT_EQ(buf[510], 0x55);
    EXPECT_EQ(buf[511], 0xAA);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + B, buf.end()), block_of(0xFF)) << "block 1 is flash block 0";

    std::vector<uint8_t> data = block_of(0x42);
    EXPECT_EQ(kt_vfs_blockdev_write(&d.vfs.blockdev, 0, 1, data.data()), 0) << "taken and forgotten";
    EXPECT_NE(kt_vfs_blockdev_write(&d.vfs.blockdev, 0, 2, buf.data()), 0);
    EXPECT_EQ(flash_sim_stats().programs, 0u);
    EXPECT_EQ(kt_vfs_blockdev_write(&d.vfs.blockdev, 5, 1, data.data()), 0);
    EXPECT_EQ(flash_bytes(4 * B, B), data);

    kt_int_t count = 0;
    kt_vfs_native_ioctl_t ioctl = (kt_vfs_native_ioctl_t)(uintptr_t)d.vfs.blockdev.u.ioctl[2];
    EXPECT_TRUE(ioctl(KT_OBJ_NULL, KT_BLOCKDEV_IOCTL_BLOCK_COUNT, 0, &count));
    EXPECT_EQ(count, 16313);
    EXPECT_FALSE(ioctl(KT_OBJ_NULL, KT_BLOCKDEV_IOCTL_BLOCK_ERASE, 0, &count));
    supervisor_flash_flush();
}

// Cached writes reach the flash about one second after they were made; the tick then stops.
TEST_F(Drive, CachedWritesAreFlushedASecondLater) {
    DriveDevice d;
    filesystem_flush(); // restart the countdown
    std::vector<uint8_t> data = block_of(0x11);
    ASSERT_EQ(kt_vfs_blockdev_write(&d.vfs.blockdev, 1, 1, data.data()), 0); // erased: programmed at once
    data = block_of(0x01);
    ASSERT_EQ(kt_vfs_blockdev_write(&d.vfs.blockdev, 1, 1, data.data()), 0); // cached
    EXPECT_TRUE(supervisor_flash_is_dirty());
    advance(9900); // 990 ms
    background_callback_run_all();
    EXPECT_EQ(flash_sim_page_erase_count(0), 0u);
    advance(200);
    background_callback_run_all();
    EXPECT_EQ(flash_sim_page_erase_count(0), 1u);
    EXPECT_EQ(flash_bytes(0, B), data);
    EXPECT_FALSE(supervisor_flash_is_dirty());
    // The tick has stopped: the fixture's end checks that no deadline is left behind.
}

} // namespace
