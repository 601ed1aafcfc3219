// Journal records: 16 bytes, little-endian: sequence, target, content check, record check (the
// CRC-32 of the first 12 bytes). A begin record names the target page's area offset; its end
// record repeats it with the top bit set. A slot whose bytes are all erased is free; any other
// slot that fails its check (a torn record, or what a torn erase left) is skipped, never reused.

#include "ports/zephyr/supervisor/flash_journal.h"

#include "extmod/crc32.h"

namespace {

constexpr size_t RECORD_SIZE = 16;
constexpr uint32_t END_BIT = 0x80000000u;
constexpr uint8_t ERASED = 0xFF;
constexpr size_t SCAN_CHUNK = 512; // slots read at a time while scanning

struct record_t {
    uint32_t sequence;
    uint32_t target; // with END_BIT in an end record
    uint32_t content_check;
};

off_t pages[2];
uint32_t slots_per_page = 0;
int live_page = 0;       // where records are appended
uint32_t next_slot = 0;  // in the live page
uint32_t sequence = 0;   // of the newest record
bool copy_open = false;  // the newest record is a begin without its end
record_t open_copy = {};

uint32_t load32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void store32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        p[i] = (uint8_t)(v >> (8 * i));
    }
}

bool slot_is_free(const uint8_t *slot) {
    for (size_t i = 0; i < RECORD_SIZE; i++) {
        if (slot[i] != ERASED) {
            return false;
        }
    }
    return true;
}

bool decode(const uint8_t *slot, record_t *r) {
    if (kt_crc32(0, slot, 12) != load32(slot + 12)) {
        return false;
    }
    *r = {load32(slot), load32(slot + 4), load32(slot + 8)};
    return true;
}

// The newest record wins; of a begin and an end with the same sequence, the end.
bool is_newer(const record_t &r, const record_t &than) {
    return r.sequence > than.sequence || (r.sequence == than.sequence && (r.target & END_BIT) != 0);
}

// Makes room for `count` more records, moving to the other page (erased first) when this one
// is full. The newest record stays where it is until a newer one is written.
bool make_room(uint32_t count) {
    if (next_slot + count <= slots_per_page) {
        return true;
    }
    int other = 1 - live_page;
    if (!internal_flash_erase_page(pages[other])) {
        return false;
    }
    live_page = other;
    next_slot = 0;
    return true;
}

// The slot is used up even when programming it fails: its bytes may no longer be erased.
bool append(const record_t &r) {
    uint8_t slot[RECORD_SIZE];
    store32(slot, r.sequence);
    store32(slot + 4, r.target);
    store32(slot + 8, r.content_check);
    store32(slot + 12, kt_crc32(0, slot, 12));
    off_t offset = pages[live_page] + (off_t)(next_slot * RECORD_SIZE);
    next_slot++;
    return internal_flash_write(offset, slot, sizeof slot);
}

} // namespace

void flash_journal_open(off_t first_page, uint32_t page_size) {
    pages[0] = first_page;
    pages[1] = first_page + (off_t)page_size;
    slots_per_page = page_size / RECORD_SIZE;
    bool found = false;
    record_t newest = {};
    int newest_page = 0;
    uint32_t used_slots[2] = {0, 0}; // up to and including the last slot that is not free
    for (int p = 0; p < 2; p++) {
        uint8_t chunk[SCAN_CHUNK];
        for (uint32_t at = 0; at < page_size; at += SCAN_CHUNK) {
            if (!internal_flash_read(pages[p] + (off_t)at, chunk, sizeof chunk)) {
                // Unreadable: treat the page as full, so the next record goes to a fresh page.
                used_slots[p] = slots_per_page;
                continue;
            }
            for (uint32_t i = 0; i < SCAN_CHUNK; i += RECORD_SIZE) {
                record_t r;
                if (slot_is_free(chunk + i)) {
                    continue;
                }
                uint32_t slot = (at + i) / RECORD_SIZE;
                if (slot + 1 > used_slots[p]) {
                    used_slots[p] = slot + 1;
                }
                if (decode(chunk + i, &r) && (!found || is_newer(r, newest))) {
                    found = true;
                    newest = r;
                    newest_page = p;
                }
            }
        }
    }
    live_page = newest_page;
    next_slot = used_slots[live_page];
    sequence = found ? newest.sequence : 0;
    copy_open = found && (newest.target & END_BIT) == 0;
    open_copy = newest;
}

bool flash_journal_open_copy(off_t *target, uint32_t *content_check) {
    if (!copy_open) {
        return false;
    }
    *target = (off_t)open_copy.target;
    *content_check = open_copy.content_check;
    return true;
}

bool flash_journal_begin(off_t target, uint32_t content_check) {
    // Room for the end record too, so that a copy's two records share a page.
    if (!make_room(2)) {
        return false;
    }
    // A failed begin still uses its sequence: should it have reached the flash, the next begin
    // must be newer.
    record_t r = {++sequence, (uint32_t)target, content_check};
    if (!append(r)) {
        return false;
    }
    copy_open = true;
    open_copy = r;
    return true;
}

bool flash_journal_end(void) {
    if (!copy_open) {
        return true;
    }
    if (!make_room(1)) {
        return false;
    }
    record_t r = {open_copy.sequence, open_copy.target | END_BIT, open_copy.content_check};
    if (!append(r)) {
        return false;
    }
    copy_open = false;
    return true;
}

void flash_journal_forget(void) {
    copy_open = false;
    sequence = 0;
    next_slot = 0;
    live_page = 0;
}
