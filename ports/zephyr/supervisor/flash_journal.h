// The journal that makes rewriting a page of the drive safe against power loss. A page is
// rewritten in five steps: its new content goes to the scratch page, a begin record names the
// page and a check of that content, the page is erased, it is programmed with the new content,
// and an end record closes the copy. A cut before the begin record is complete leaves the old
// page; after it, the next start finds the copy open and does it again from the scratch page,
// which gives the new page.
//
// Records are appended to two pages used in turn (one erase per 128 copies). The page holding
// the newest record is never the one erased, so a cut during that erase cannot make an old
// record look like the newest one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Reads the two journal pages from `first_page` (an area offset) and finds the newest copy.
void flash_journal_open(off_t first_page, uint32_t page_size);
// The newest copy, when its end record is missing: its target page (an area offset, as the
// record has it: the caller checks it) and the CRC-32 of the content the scratch page holds for it.
bool flash_journal_open_copy(off_t *target, uint32_t *content_check);
// Records the start of a copy to `target`. False when the record could not be written: the copy
// must then not go ahead.
bool flash_journal_begin(off_t target, uint32_t content_check);
// Records that the open copy is complete (or given up).
bool flash_journal_end(void);
// Forgets what is known in RAM, as a reset does.
void flash_journal_forget(void);

// Flash operations on the drive's area that print what failed (internal_flash.cpp).
bool internal_flash_read(off_t offset, uint8_t *dest, size_t length);
bool internal_flash_write(off_t offset, const uint8_t *src, size_t length);
bool internal_flash_erase_page(off_t offset);
