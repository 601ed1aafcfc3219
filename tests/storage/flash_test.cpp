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

// Whatever a tear leaves, each bit is where the hardware could leave it: a program only clears
// bits it was asked to clear, an erase only sets bits.
TEST_F(FlashSim, TornOperationsMoveBitsOnlyTheWayTheOperationWould) {
    const flash_area *fa;
    ASSERT_EQ(flash_area_open(LODESTONE_FLASH_AREA_ID, &fa), 0);
    const size_t n = 64;
    std::vector<uint8_t> old_bytes(n), src(n);
    for (size_t i = 0; i < n; i++) {
        old_bytes[i] = (uint8_t)(0xF0 | i);
        src[i] = (uint8_t)(0x3C ^ i);
    }
    struct Case {
        flash_sim_tear_t tear;
        uint32_t seed;
    };
    const Case cases[] = {{FLASH_SIM_TEAR_NOTHING, 0}, {FLASH_SIM_TEAR_ALL, 0}, {FLASH_SIM_TEAR_RANDOM, 1},
                          {FLASH_SIM_TEAR_RANDOM, 2},  {FLASH_SIM_TEAR_RANDOM, 3}, {FLASH_SIM_TEAR_RANDOM, 4}};
    size_t partial_bytes = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE("tear " + std::to_string(c.tear) + " seed " + std::to_string(c.seed));
        for (bool erasing : {false, true}) {
            ASSERT_EQ(flash_area_erase(fa, 0, LODESTONE_FLASH_PAGE_SIZE), 0);
            ASSERT_EQ(flash_area_write(fa, 0, old_bytes.data(), n), 0);
            flash_sim_set_tear(c.tear, c.seed);
            flash_sim_cut_power_after(1);
            int rc = erasing ? flash_area_erase(fa, 0, LODESTONE_FLASH_PAGE_SIZE) : flash_area_write(fa, 0, src.data(), n);
            EXPECT_EQ(rc, -OS_EIO);
            flash_sim_restore_power();
            std::vector<uint8_t> got = flash_bytes(0, n);
            for (size_t i = 0; i < n; i++) {
                uint8_t full = erasing ? 0xFF : (uint8_t)(old_bytes[i] & src[i]);
                uint8_t lo = erasing ? old_bytes[i] : full, hi = erasing ? full : old_bytes[i];
                EXPECT_EQ(got[i] & ~hi, 0) << i;
                EXPECT_EQ(lo & ~got[i], 0) << i;
                if (c.tear == FLASH_SIM_TEAR_NOTHING) {
                    EXPECT_EQ(got[i], old_bytes[i]);
                }
                if (c.tear == FLASH_SIM_TEAR_ALL) {
                    EXPECT_EQ(got[i], full);
                }
                partial_bytes += got[i] != old_bytes[i] && got[i] != full;
            }
        }
    }
    EXPECT_GT(partial_bytes, 0u) << "random tears leave half-done bytes";
    flash_sim_set_tear(FLASH_SIM_TEAR_HALF, 0);
}

TEST_F(FlashLayer, WritesWithinOnePageAreGatheredIntoOneErase) {
    supervisor_flash_init();
    EXPECT_EQ(supervisor_flash_get_block_count(), 16296u) << "all but the journal and scratch pages";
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

// When a failure is injected: at once, or once the journal names the copy (the page's erase
// then fails) or once the page is erased (its first program then fails).
enum class Arm { at_once, once_named, once_erased };

struct FailureCase {
    const char *name;
    bool ram_cache;
    flash_sim_op_t op;
    Arm arm;
};

constexpr uint32_t failure_page = 100;
bool failure_armed = false;

void arm_failure(flash_sim_op_t op, uint32_t offset, uint32_t) {
    bool journal = offset >= LODESTONE_FLASH_AREA_SIZE - 3 * LODESTONE_FLASH_PAGE_SIZE &&
                   offset < LODESTONE_FLASH_AREA_SIZE - LODESTONE_FLASH_PAGE_SIZE;
    if (failure_armed && op == FLASH_SIM_PROGRAM && journal) {
        flash_sim_fail_next(FLASH_SIM_ERASE, 1);
        failure_armed = false;
    }
    if (failure_armed && op == FLASH_SIM_ERASE && offset == failure_page * LODESTONE_FLASH_PAGE_SIZE) {
        flash_sim_fail_next(FLASH_SIM_PROGRAM, 1);
        failure_armed = false;
    }
}

// A write-back that fails keeps everything: reads still see the new data and the next flush
// completes the work, without ever programming over unerased bytes; a failure after the
// journal named the copy leaves it open, and the retry finishes it first.
TEST_F(FlashLayer, FailedWriteBackLosesNothing) {
    const FailureCase cases[] = {
        {"cache, erase fails", true, FLASH_SIM_ERASE, Arm::at_once},
        {"cache, program fails", true, FLASH_SIM_PROGRAM, Arm::at_once},
        {"cache, read fails", true, FLASH_SIM_READ, Arm::at_once},
        {"cache, page erase fails", true, FLASH_SIM_ERASE, Arm::once_named},
        {"cache, page program fails", true, FLASH_SIM_PROGRAM, Arm::once_erased},
        {"scratch, erase fails", false, FLASH_SIM_ERASE, Arm::at_once},
        {"scratch, program fails", false, FLASH_SIM_PROGRAM, Arm::at_once},
        {"scratch, read fails", false, FLASH_SIM_READ, Arm::at_once},
        {"scratch, page erase fails", false, FLASH_SIM_ERASE, Arm::once_named},
        {"scratch, page program fails", false, FLASH_SIM_PROGRAM, Arm::once_erased},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        reboot();
        supervisor_flash_init();
        if (!c.ram_cache) {
            while (port_malloc(16, false) != nullptr) {
            }
        }
        uint32_t page = failure_page;
        for (uint32_t i = 0; i < blocks_per_page; i++) write_block(page * blocks_per_page + i, (uint8_t)i);
        write_block(page * blocks_per_page + 1, 0x77); // a page cycle
        if (c.arm == Arm::at_once) {
            flash_sim_fail_next(c.op, 1);
        } else {
            failure_armed = true;
            flash_sim_set_write_observer(arm_failure);
        }
        EXPECT_FALSE(port_internal_flash_flush());
        flash_sim_set_write_observer(nullptr);
        EXPECT_FALSE(failure_armed);
        EXPECT_EQ(read_block(page * blocks_per_page + 1), block_of(0x77));
        EXPECT_EQ(read_block(page * blocks_per_page + 2), block_of(2));
        flash_sim_fail_next(c.op, 0);
        supervisor_flash_flush();
        EXPECT_EQ(flash_bytes((page * blocks_per_page + 1) * B, B), block_of(0x77));
        EXPECT_EQ(flash_bytes((page * blocks_per_page + 2) * B, B), block_of(2));
        EXPECT_EQ(flash_sim_stats().program_violations, 0u);
        EXPECT_FALSE(supervisor_flash_is_dirty());
        reboot(); // the journal holds no copy that a start-up would do again
        supervisor_flash_init();
        EXPECT_EQ(read_block(page * blocks_per_page + 1), block_of(0x77));
        EXPECT_EQ(read_block(page * blocks_per_page + 2), block_of(2));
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
    EXPECT_EQ(supervisor_flash_read_blocks(buf.data(), 16295, 2), 1u);
    EXPECT_EQ(supervisor_flash_write_blocks(buf.data(), 16296, 1), 1u);
    EXPECT_EQ(supervisor_flash_write_blocks(buf.data(), 0xFFFFFFFFu, 2), 1u);
    EXPECT_EQ(flash_sim_stats().programs, 0u) << "the journal and scratch pages are never reachable as blocks";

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
    const uint8_t entry[16] = {0x00, 0xFF, 0xFF, 0xFF, 0x06, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xA8, 0x3F, 0, 0};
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
    EXPECT_EQ(count, 16297);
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
