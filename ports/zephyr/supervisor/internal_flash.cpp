// The flash layer under the drive: blocks of 512 bytes in erase pages of the flash area. Writes
// within one page are gathered in a RAM cache (one buffer per block of the page) and written
// back in one page cycle; a write to an erased block of another page is programmed at once.
// When the port heap cannot hold the cache, the scratch page (the area's last page) gathers the
// page's new blocks instead.
//
// A page cycle puts the page's new content in the scratch page before the page is erased, and
// the journal (the two pages before the scratch page) records it, so that a power cut at any
// point leaves the old page or, once the journal names the copy, the new one.

#include <cstring>

#include "extmod/crc32.h"
#include "lib/fat/fat.h"
#include "lib/rtos/kernel.h"
#include "ports/zephyr/sim/flash_map.h"
#include "ports/zephyr/supervisor/flash_journal.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/flash.h"

namespace {

// Block flags within the current page.
constexpr uint8_t BLOCK_CACHED = 0x01;  // its content is in the RAM cache (or the scratch page)
constexpr uint8_t BLOCK_WRITTEN = 0x02; // written since the page was taken or last flushed
constexpr uint8_t BLOCK_ERASED = 0x04;  // all erase value: not programmed back

constexpr int32_t NO_PAGE = -1;

K_MUTEX_DEFINE(flash_mutex);

bool initialized = false;
const flash_area *area = nullptr; // null: no flash, every operation fails
uint8_t erase_value = 0xFF;
uint32_t page_size = 0;
uint32_t blocks_per_page = 0;
uint32_t block_count = 0;
off_t journal_pages = 0;        // area offset of the first of the two
off_t scratch_page = 0;         // area offset
int32_t current_page = NO_PAGE; // area offset of the page being gathered
uint8_t *block_flags = nullptr;
uint8_t **ram_cache = nullptr;
// A volume made for the layout without the journal: it is kept readable as it was, but never
// written, since its last blocks lie where the journal now is.
bool read_only = false;

struct flash_locked {
    flash_locked() { k_mutex_lock(&flash_mutex, K_FOREVER); }
    ~flash_locked() { k_mutex_unlock(&flash_mutex); }
};

} // namespace

bool internal_flash_read(off_t offset, uint8_t *dest, size_t length) {
    int rc = flash_area_read(area, offset, dest, length);
    if (rc != 0) {
        printk("flash read failed: %d\n", rc);
        printk("  address %x length %d\n", (unsigned)offset, (int)length);
    }
    return rc == 0;
}

bool internal_flash_write(off_t offset, const uint8_t *src, size_t length) {
    int rc = flash_area_write(area, offset, src, length);
    if (rc != 0) {
        printk("flash write failed: %d\n", rc);
        printk("  address %x length %d\n", (unsigned)offset, (int)length);
    }
    return rc == 0;
}

bool internal_flash_erase_page(off_t offset) {
    int rc = flash_area_erase(area, offset, page_size);
    if (rc != 0) {
        printk("Erase of %d failed: %d\n", (int)offset, rc);
    }
    return rc == 0;
}

namespace {

bool all_erased(const uint8_t *data, size_t length) {
    for (size_t i = 0; i < length; i++) {
        if (data[i] != erase_value) {
            return false;
        }
    }
    return true;
}

// Whether the block in flash holds only the erase value (a cheap look at 4 bytes first).
bool block_is_erased(uint32_t block) {
    uint8_t data[FILESYSTEM_BLOCK_SIZE];
    off_t offset = (off_t)block * FILESYSTEM_BLOCK_SIZE;
    return internal_flash_read(offset, data, 4) && all_erased(data, 4) &&
           internal_flash_read(offset, data, sizeof data) && all_erased(data, sizeof data);
}

off_t page_of(uint32_t block) { return (off_t)(((uint64_t)block * FILESYSTEM_BLOCK_SIZE) / page_size * page_size); }
uint32_t index_in_page(uint32_t block) { return block % blocks_per_page; }
off_t block_offset(uint32_t index) { return (off_t)index * FILESYSTEM_BLOCK_SIZE; }

void clear_block_flags() { memset(block_flags, 0, blocks_per_page); }

void free_ram_cache() {
    if (ram_cache == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        port_free(ram_cache[i]);
    }
    port_free(ram_cache);
    ram_cache = nullptr;
}

bool allocate_ram_cache() {
    ram_cache = (uint8_t **)port_malloc(blocks_per_page * sizeof(uint8_t *), false);
    if (ram_cache == nullptr) {
        printk("Unable to allocate ram cache table\n");
        return false;
    }
    memset(ram_cache, 0, blocks_per_page * sizeof(uint8_t *));
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        ram_cache[i] = (uint8_t *)port_malloc(FILESYSTEM_BLOCK_SIZE, false);
        if (ram_cache[i] == nullptr) {
            printk("Unable to allocate ram cache pages\n");
            free_ram_cache();
            return false;
        }
    }
    return true;
}

bool page_has_writes() {
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (block_flags[i] & BLOCK_WRITTEN) {
            return true;
        }
    }
    return false;
}

// ---- Copies through the scratch page ----

bool copy_block(off_t from, off_t to) {
    uint8_t data[FILESYSTEM_BLOCK_SIZE];
    if (!internal_flash_read(from, data, sizeof data)) {
        return false;
    }
    return all_erased(data, sizeof data) || internal_flash_write(to, data, sizeof data);
}

bool scratch_check(uint32_t *check) {
    uint8_t data[FILESYSTEM_BLOCK_SIZE];
    *check = 0;
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (!internal_flash_read(scratch_page + block_offset(i), data, sizeof data)) {
            return false;
        }
        *check = kt_crc32(*check, data, sizeof data);
    }
    return true;
}

// The page takes the scratch page's content.
bool copy_back(off_t page) {
    if (!internal_flash_erase_page(page)) {
        return false;
    }
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (!copy_block(scratch_page + block_offset(i), page + block_offset(i))) {
            return false;
        }
    }
    return true;
}

// Completes the copy the journal holds open (cut short by a power loss or a failure): its page
// takes the content the scratch page kept for it. A scratch page that no longer matches the
// record cannot help; the copy is then given up and the page left as it is.
bool finish_open_copy() {
    off_t target;
    uint32_t expected;
    if (!flash_journal_open_copy(&target, &expected)) {
        return true;
    }
    uint32_t actual;
    if (!scratch_check(&actual)) {
        return false;
    }
    if (target < 0 || target >= journal_pages || target % (off_t)page_size != 0 || actual != expected) {
        printk("flash journal: copy to %x given up, its saved content does not match\n", (unsigned)target);
        return flash_journal_end();
    }
    return copy_back(target) && flash_journal_end();
}

// The scratch page may hold the only whole copy of an open copy's page: that copy ends first.
bool erase_scratch() { return finish_open_copy() && internal_flash_erase_page(scratch_page); }

// ---- Page cycles ----

// Writes the RAM-cached page back. On any failure the cache keeps the page and its flags, so
// nothing is lost and a later flush tries again.
bool flush_ram_cache() {
    if (!finish_open_copy()) {
        return false;
    }
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (!(block_flags[i] & BLOCK_CACHED)) {
            if (!internal_flash_read(current_page + block_offset(i), ram_cache[i], FILESYSTEM_BLOCK_SIZE)) {
                return false;
            }
            block_flags[i] |= BLOCK_CACHED;
        }
        if (all_erased(ram_cache[i], FILESYSTEM_BLOCK_SIZE)) {
            block_flags[i] |= BLOCK_ERASED;
        }
    }
    if (!erase_scratch()) {
        return false;
    }
    uint32_t check = 0;
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (!(block_flags[i] & BLOCK_ERASED) &&
            !internal_flash_write(scratch_page + block_offset(i), ram_cache[i], FILESYSTEM_BLOCK_SIZE)) {
            return false;
        }
        check = kt_crc32(check, ram_cache[i], FILESYSTEM_BLOCK_SIZE);
    }
    if (!flash_journal_begin(current_page, check) || !internal_flash_erase_page(current_page)) {
        return false;
    }
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (!(block_flags[i] & BLOCK_ERASED) &&
            !internal_flash_write(current_page + block_offset(i), ram_cache[i], FILESYSTEM_BLOCK_SIZE)) {
            return false;
        }
    }
    if (!flash_journal_end()) {
        return false;
    }
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        block_flags[i] &= (uint8_t)~BLOCK_WRITTEN;
    }
    return true;
}

// Ends the page cycle through the scratch page: the page's unwritten blocks join the new ones
// there, then the journal names the copy and the page takes all of them back. A block already
// copied is marked written, so a retry after a failure never programs a scratch location twice;
// after a failure the page stays current and reads keep finding the new blocks in the scratch
// page (the scratch page no longer changes until the cycle ends, so a retry's begin record
// simply takes over from the earlier one).
bool flush_through_scratch() {
    for (uint32_t i = 0; i < blocks_per_page; i++) {
        if (!(block_flags[i] & BLOCK_WRITTEN)) {
            if (!copy_block(current_page + block_offset(i), scratch_page + block_offset(i))) {
                return false;
            }
            block_flags[i] |= BLOCK_CACHED | BLOCK_WRITTEN;
        }
    }
    uint32_t check;
    if (!scratch_check(&check) || !flash_journal_begin(current_page, check) || !copy_back(current_page) ||
        !flash_journal_end()) {
        return false;
    }
    current_page = NO_PAGE;
    clear_block_flags();
    return true;
}

bool flush_keep_cache(bool keep) {
    flash_locked locked;
    if (area == nullptr || current_page == NO_PAGE) {
        return true;
    }
    bool ok = true;
    if (ram_cache != nullptr) {
        if (page_has_writes()) {
            ok = flush_ram_cache();
        }
        if (ok && !keep) {
            free_ram_cache();
            current_page = NO_PAGE;
            clear_block_flags();
        }
    } else {
        ok = flush_through_scratch();
    }
    return ok;
}

// Makes the block's page the one being gathered: the previous page is written back first and
// the RAM cache set up (or, without room for it, an erased scratch page).
bool take_page(off_t page) {
    if (current_page != NO_PAGE && !flush_keep_cache(true)) {
        return false;
    }
    if (ram_cache == nullptr && !allocate_ram_cache() && !erase_scratch()) {
        return false;
    }
    clear_block_flags();
    current_page = (int32_t)page;
    return true;
}

// A copy left open at start-up (its finish failed) owns its page until it is finished: a block
// programmed there directly would be erased by the finish.
bool finish_open_copy_of(off_t page) {
    off_t target;
    uint32_t check;
    return page == current_page || !flash_journal_open_copy(&target, &check) || target != page || finish_open_copy();
}

bool write_block(const uint8_t *src, uint32_t block) {
    off_t page = page_of(block);
    uint32_t index = index_in_page(block);
    if (!finish_open_copy_of(page)) {
        return false;
    }
    // Without a RAM cache the block's scratch location is already programmed: a second program
    // there would store the AND of both contents, so the page cycle is finished first.
    if (page == current_page && ram_cache == nullptr && (block_flags[index] & BLOCK_WRITTEN) &&
        !flush_keep_cache(true)) {
        return false;
    }
    if (page != current_page) {
        if (block_is_erased(block)) {
            return internal_flash_write((off_t)block * FILESYSTEM_BLOCK_SIZE, src, FILESYSTEM_BLOCK_SIZE);
        }
        if (!take_page(page)) {
            return false;
        }
    }
    block_flags[index] = BLOCK_CACHED | BLOCK_WRITTEN;
    if (ram_cache != nullptr) {
        memcpy(ram_cache[index], src, FILESYSTEM_BLOCK_SIZE);
        return true;
    }
    return internal_flash_write(scratch_page + block_offset(index), src, FILESYSTEM_BLOCK_SIZE);
}

bool read_block(uint8_t *dest, uint32_t block) {
    uint32_t index = index_in_page(block);
    if (page_of(block) == current_page && (block_flags[index] & BLOCK_CACHED)) {
        if (ram_cache != nullptr) {
            memcpy(dest, ram_cache[index], FILESYSTEM_BLOCK_SIZE);
            return true;
        }
        return internal_flash_read(scratch_page + block_offset(index), dest, FILESYSTEM_BLOCK_SIZE);
    }
    return internal_flash_read((off_t)block * FILESYSTEM_BLOCK_SIZE, dest, FILESYSTEM_BLOCK_SIZE);
}

// The area ends with the two journal pages and the scratch page; the drive's blocks come first.
bool read_layout(const flash_area *fa) {
    flash_pages_info first, last;
    const device *dev = flash_area_get_device(fa);
    if (fa->fa_size < 2 * FILESYSTEM_BLOCK_SIZE || flash_get_page_info_by_offs(dev, fa->fa_off, &first) != 0 ||
        flash_get_page_info_by_offs(dev, fa->fa_off + (off_t)fa->fa_size - FILESYSTEM_BLOCK_SIZE, &last) != 0 ||
        first.size < FILESYSTEM_BLOCK_SIZE || first.size % FILESYSTEM_BLOCK_SIZE != 0 ||
        first.start_offset != fa->fa_off || last.start_offset - fa->fa_off < 2 * (off_t)first.size) {
        printk("Unusable LODESTONE flash area layout\n");
        return false;
    }
    page_size = (uint32_t)first.size;
    blocks_per_page = page_size / FILESYSTEM_BLOCK_SIZE;
    scratch_page = last.start_offset - fa->fa_off;
    journal_pages = scratch_page - 2 * (off_t)page_size;
    block_count = (uint32_t)(journal_pages / FILESYSTEM_BLOCK_SIZE);
    printk("  erase page size %d\n", (int)page_size);
    printk("  blocks per page %d\n", (int)blocks_per_page);
    return true;
}

// The volume starts at flash block 0. One that claims more blocks than the drive has (made for
// the earlier layout, which had no journal pages, or by mkfs.fat over the whole image) reaches
// into the journal and scratch pages: it is mounted as it is, read-only, so that nothing the
// journal writes can land on its files.
uint32_t claimed_blocks() {
    uint8_t boot[FILESYSTEM_BLOCK_SIZE];
    return internal_flash_read(0, boot, sizeof boot) ? fat_volume_sectors(boot) : 0;
}

void open_journal() {
    uint32_t claimed = claimed_blocks();
    if (claimed > block_count) {
        // The journal pages may hold its data, never a record: they are not read as a journal.
        read_only = true;
        uint32_t area_blocks = (uint32_t)((scratch_page + (off_t)page_size) / FILESYSTEM_BLOCK_SIZE);
        block_count = claimed < area_blocks ? claimed : area_blocks;
        printk("LODESTONE drive claims %u blocks, more than the %u outside the journal: read-only until it is "
               "erased\n", (unsigned)claimed, (unsigned)(journal_pages / FILESYSTEM_BLOCK_SIZE));
        return;
    }
    flash_journal_open(journal_pages, page_size);
    if (!finish_open_copy()) {
        printk("flash journal: an interrupted page copy could not be finished\n");
    }
}

} // namespace

void supervisor_flash_init(void) {
    flash_locked locked;
    if (initialized) {
        return;
    }
    initialized = true;
    const flash_area *fa = nullptr;
    int rc = flash_area_open(LODESTONE_FLASH_AREA_ID, &fa);
    if (rc != 0) {
        printk("Unable to open LODESTONE flash area: %d\n", rc);
        if (rc == -OS_ENOENT) {
            printk("no flash found for filesystem\n");
        }
        return;
    }
    erase_value = flash_area_erased_val(fa);
    if (!read_layout(fa)) {
        return;
    }
    block_flags = (uint8_t *)port_malloc(blocks_per_page, false);
    if (block_flags == nullptr) {
        printk("Unable to allocate row flags (%d bytes)\n", (int)blocks_per_page);
        block_count = 0;
        return;
    }
    clear_block_flags();
    current_page = NO_PAGE;
    area = fa;
    open_journal();
}

uint32_t supervisor_flash_get_block_size(void) { return FILESYSTEM_BLOCK_SIZE; }

uint32_t supervisor_flash_get_block_count(void) { return area != nullptr ? block_count : 0; }

bool supervisor_flash_is_read_only(void) { return read_only; }

// The board has nowhere else to keep what an unmountable drive held (the simulated board does).
__attribute__((weak)) bool port_drive_before_format(void) { return true; }

void supervisor_flash_prepare_format(void) {
    flash_locked locked;
    if (read_only) {
        // The old volume goes: its blocks in the journal pages are the journal's again.
        read_only = false;
        block_count = (uint32_t)(journal_pages / FILESYSTEM_BLOCK_SIZE);
        flash_journal_open(journal_pages, page_size);
    }
}

kt_uint_t supervisor_flash_read_blocks(uint8_t *dest, uint32_t block, uint32_t num_blocks) {
    flash_locked locked;
    for (uint32_t i = 0; i < num_blocks; i++) {
        uint32_t b = block + i;
        if (area == nullptr || b < block || b >= block_count ||
            !read_block(dest + (size_t)i * FILESYSTEM_BLOCK_SIZE, b)) {
            printk("error reading block %04d\n", (int)b);
            return 1;
        }
    }
    return 0;
}

kt_uint_t supervisor_flash_write_blocks(const uint8_t *src, uint32_t block, uint32_t num_blocks) {
    flash_locked locked;
    for (uint32_t i = 0; i < num_blocks; i++) {
        uint32_t b = block + i;
        if (area == nullptr || read_only || b < block || b >= block_count ||
            !write_block(src + (size_t)i * FILESYSTEM_BLOCK_SIZE, b)) {
            printk("error writing block %04d\n", (int)b);
            return 1;
        }
    }
    return 0;
}

bool port_internal_flash_flush(void) { return flush_keep_cache(true); }

void supervisor_flash_release_cache(void) { flush_keep_cache(false); }

void supervisor_flash_lock(void) { k_mutex_lock(&flash_mutex, K_FOREVER); }

void supervisor_flash_unlock(void) { k_mutex_unlock(&flash_mutex); }

void port_internal_flash_forget(void) {
    flash_locked locked;
    free_ram_cache();
    port_free(block_flags);
    block_flags = nullptr;
    area = nullptr;
    initialized = false;
    read_only = false;
    current_page = NO_PAGE;
    block_count = 0;
    flash_journal_forget();
}
