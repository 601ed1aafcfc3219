// The journalled page rewrite: a cut at each operation of a rewrite, in each way an operation
// can be torn, leaves the old page or the new one after the next start; what the journal's
// records say is trusted only as far as the scratch page bears it out; and the extra wear.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ports/zephyr/sim/flash_map.h"
#include "ports/zephyr/sim/flash_sim.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/flash.h"
#include "tests/storage/storage_test_util.h"

using namespace storagetest;

namespace {

constexpr size_t B = FILESYSTEM_BLOCK_SIZE;
constexpr uint32_t blocks_per_page = LODESTONE_FLASH_PAGE_SIZE / B;
constexpr uint32_t page_count = LODESTONE_FLASH_AREA_SIZE / LODESTONE_FLASH_PAGE_SIZE;
constexpr uint32_t scratch = page_count - 1, journal = page_count - 3;
constexpr uint32_t page = 300, other_page = 301; // two pages of the drive

std::vector<uint8_t> content(uint32_t block, unsigned version) {
    if (version == 2 && block % blocks_per_page == 5) {
        return std::vector<uint8_t>(B, 0xFF); // an erased block in the new content: not programmed
    }
    std::string bytes = pattern_bytes(B, block * 10 + version);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// False when a write failed (after a power cut every one does).
bool write_page(uint32_t p, unsigned version) {
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        std::vector<uint8_t> data = content(p * blocks_per_page + i, version);
        if (supervisor_flash_write_blocks(data.data(), p * blocks_per_page + i, 1) != 0) return false;
    }
    return true;
}

// Which version the page holds as a whole: 0 when it is neither.
unsigned page_version(uint32_t p) {
    std::vector<uint8_t> got(B);
    unsigned found = 0;
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (supervisor_flash_read_blocks(got.data(), p * blocks_per_page + i, 1) != 0) return 0;
        unsigned v = got == content(p * blocks_per_page + i, 1) ? 1 : got == content(p * blocks_per_page + i, 2) ? 2 : 0;
        if (v == 0 || (found != 0 && v != found)) return 0;
        found = v;
    }
    return found;
}

uint32_t journal_erases() { return flash_sim_page_erase_count(journal) + flash_sim_page_erase_count(journal + 1); }

struct Mode {
    const char *name;
    bool ram_cache;
    bool journal_full; // the rewrite first moves the journal to its other page
};

class Journal : public DriveTest {
protected:
    // The page holds version 1 on flash; the journal is ready for the rewrite to version 2.
    void prepare(const Mode &m) {
        reboot();
        std::filesystem::remove(image());
        flash_sim_close();
        supervisor_flash_init();
        ASSERT_TRUE(write_page(page, 1)); // erased blocks: programmed directly
        if (m.journal_full) {
            // Each rewrite takes two of the page's 256 records (the first writes are direct).
            for (unsigned i = 0; i <= 128; i++) {
                ASSERT_TRUE(write_page(other_page, 2 - i % 2));
                supervisor_flash_flush();
            }
        }
        reboot(); // the journal as a start-up finds it
        supervisor_flash_init();
        if (!m.ram_cache) {
            while (port_malloc(16, false) != nullptr) {
            }
        }
        flash_sim_reset_stats();
    }

    // False when the power went during it.
    bool rewrite() {
        return write_page(page, 2) && port_internal_flash_flush();
    }

    // The flash operations of the rewrite, and the index of the one that writes the begin record.
    std::vector<std::pair<flash_sim_op_t, uint32_t>> dry_run(const Mode &m, size_t *begin);
};

std::vector<std::pair<flash_sim_op_t, uint32_t>> *ops_seen = nullptr;
void note_op(flash_sim_op_t op, uint32_t offset, uint32_t) { ops_seen->push_back({op, offset}); }

std::vector<std::pair<flash_sim_op_t, uint32_t>> Journal::dry_run(const Mode &m, size_t *begin) {
    std::vector<std::pair<flash_sim_op_t, uint32_t>> ops;
    prepare(m);
    ops_seen = &ops;
    flash_sim_set_write_observer(note_op);
    EXPECT_TRUE(rewrite());
    flash_sim_set_write_observer(nullptr);
    EXPECT_EQ(page_version(page), 2u);
    *begin = 0;
    while (*begin < ops.size() &&
           !(ops[*begin].first == FLASH_SIM_PROGRAM && ops[*begin].second / LODESTONE_FLASH_PAGE_SIZE >= journal &&
             ops[*begin].second / LODESTONE_FLASH_PAGE_SIZE < scratch)) {
        ++*begin;
    }
    EXPECT_LT(*begin + 1, ops.size());
    return ops;
}

const Mode modes[] = {{"RAM cache", true, false},
                      {"RAM cache, journal full", true, true},
                      {"scratch page", false, false},
                      {"scratch page, journal full", false, true}};

TEST_F(Journal, ACutAnywhereInARewriteLeavesTheOldPageOrTheNew) {
    struct Tear {
        flash_sim_tear_t how;
        uint32_t seed;
    };
    const Tear tears[] = {{FLASH_SIM_TEAR_NOTHING, 0}, {FLASH_SIM_TEAR_HALF, 0}, {FLASH_SIM_TEAR_ALL, 0},
                          {FLASH_SIM_TEAR_RANDOM, 1},  {FLASH_SIM_TEAR_RANDOM, 2}, {FLASH_SIM_TEAR_RANDOM, 3}};
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.name);
        // The copy is named by the begin record; from then on the new page is due.
        size_t begin;
        auto ops = dry_run(m, &begin);
        ASSERT_LT(begin + 1, ops.size());
        EXPECT_EQ(ops[begin + 1], std::make_pair(FLASH_SIM_ERASE, page * LODESTONE_FLASH_PAGE_SIZE))
            << "the page is erased only once the journal names the copy";

        for (size_t k = 0; k < ops.size(); k++) {
            for (const Tear &tear : tears) {
                SCOPED_TRACE("cut at operation " + std::to_string(k) + " of " + std::to_string(ops.size()) + ", tear " +
                             std::to_string(tear.how) + " seed " + std::to_string(tear.seed));
                prepare(m);
                flash_sim_set_tear(tear.how, tear.seed * 1000 + (uint32_t)k);
                flash_sim_cut_power_after((uint32_t)k + 1);
                rewrite();
                ASSERT_TRUE(flash_sim_power_is_cut());
                reboot();
                supervisor_flash_init();
                bool named = k > begin || (k == begin && tear.how == FLASH_SIM_TEAR_ALL);
                EXPECT_EQ(page_version(page), named ? 2u : 1u);
                if (m.journal_full) {
                    EXPECT_EQ(page_version(other_page), 2u);
                }
                // The layer carries on from whatever the cut left, never programming over data.
                EXPECT_TRUE(rewrite());
                EXPECT_EQ(page_version(page), 2u);
                EXPECT_EQ(flash_sim_stats().program_violations, 0u);
            }
        }
    }
}

// A begin record whose scratch page was lost since (here erased behind the layer's back) must
// not be copied: the page keeps its old content rather than taking an erased one.
TEST_F(Journal, AnOpenCopyIsRedoneOnlyFromTheScratchPageItNames) {
    for (bool scratch_lost : {false, true}) {
        SCOPED_TRACE(scratch_lost ? "scratch lost" : "scratch intact");
        size_t begin;
        dry_run(modes[0], &begin);
        // Cut as the page's erase starts: the begin record is written, the page untouched.
        prepare(modes[0]);
        flash_sim_set_tear(FLASH_SIM_TEAR_NOTHING, 0);
        flash_sim_cut_power_after((uint32_t)begin + 2);
        rewrite();
        ASSERT_TRUE(flash_sim_power_is_cut());
        reboot();
        if (scratch_lost) {
            const flash_area *fa;
            ASSERT_EQ(flash_area_open(LODESTONE_FLASH_AREA_ID, &fa), 0);
            ASSERT_EQ(flash_area_erase(fa, scratch * LODESTONE_FLASH_PAGE_SIZE, LODESTONE_FLASH_PAGE_SIZE), 0);
        }
        flash_sim_reset_stats();
        supervisor_flash_init();
        EXPECT_EQ(page_version(page), scratch_lost ? 1u : 2u);
        // Given up or done, the copy is closed: the next start leaves the page alone.
        reboot();
        supervisor_flash_init();
        EXPECT_EQ(page_version(page), scratch_lost ? 1u : 2u);
        EXPECT_EQ(flash_sim_page_erase_count(page), scratch_lost ? 0u : 1u);
    }
}

// What the journal costs: per rewrite one scratch-page erase, and the two journal pages take
// turns at one erase per 128 rewrites.
TEST_F(Journal, ARewriteCostsOneScratchEraseAndAShareOfAJournalErase) {
    for (const Mode &m : {modes[0], modes[2]}) {
        SCOPED_TRACE(m.name);
        prepare(m);
        const uint32_t rewrites = 1000;
        for (uint32_t i = 0; i < rewrites; i++) {
            ASSERT_TRUE(write_page(page, 1 + i % 2));
            supervisor_flash_flush();
        }
        EXPECT_EQ(flash_sim_page_erase_count(page), rewrites);
        EXPECT_EQ(flash_sim_page_erase_count(scratch), rewrites);
        EXPECT_EQ(journal_erases(), rewrites / 128);
        EXPECT_GE(flash_sim_page_erase_count(journal), rewrites / 256);
        EXPECT_GE(flash_sim_page_erase_count(journal + 1), rewrites / 256);
        EXPECT_EQ(flash_sim_stats().program_violations, 0u);
        reboot();
        supervisor_flash_init();
        EXPECT_EQ(page_version(page), 2u);
    }
}

} // namespace
