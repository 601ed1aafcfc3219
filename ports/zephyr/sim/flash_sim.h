// The simulated serial NOR flash behind the drive's flash area: a host file holding the area's
// bytes (so with the board off the file is the FAT volume that mtools and fsck.fat read), with
// NOR rules: an erase sets a whole page to 0xFF, a program can only clear bits, and a program
// over bytes that are not erased is a violation that is counted, logged and (in strict mode,
// the default) refused with -EIO after storing what the hardware would store: the AND.
//
// Fault injection for tests: failing the next operations of a kind, and a power cut after a
// number of program and erase operations (the operation that meets the cut is torn, as the tear
// setting says; everything after fails until power is restored).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/zephyr/sim/flash_map.h"

#define FLASH_SIM_DEFAULT_IMAGE "lodestone-drive.img"
#define FLASH_SIM_PAGE_COUNT (LODESTONE_FLASH_AREA_SIZE / LODESTONE_FLASH_PAGE_SIZE)

// The image file; takes effect at the next open of the area. The text is not copied.
void flash_sim_set_image_path(const char *path);
const char *flash_sim_image_path(void);
// Unmaps the image (the next open maps it again); counters and faults stay.
void flash_sim_close(void);
// Opens (creating it erased when missing) and maps the image now; false with the reason in
// error ("cannot create the flash image ...: ...", too large, ...) when it cannot be used.
bool flash_sim_open_image(char *error, size_t error_size);
// The whole image, mapped (null when it cannot be).
const uint8_t *flash_sim_image_bytes(void);
// Every byte is erased: nothing on it a person could want back.
bool flash_sim_image_is_blank(void);
// Writes a copy of the image to a new file at path (never over an existing one).
bool flash_sim_save_image(const char *path);

enum flash_sim_op_t : uint8_t { FLASH_SIM_READ = 0, FLASH_SIM_PROGRAM, FLASH_SIM_ERASE, FLASH_SIM_OP_COUNT };

// The next `count` operations of that kind fail with -EIO and change nothing.
void flash_sim_fail_next(flash_sim_op_t op, uint32_t count);
// After `writes` further program or erase operations, the power goes; 0 cancels.
void flash_sim_cut_power_after(uint32_t writes);
bool flash_sim_power_is_cut(void);
void flash_sim_restore_power(void);

// What a torn operation leaves. A half-done byte has only some of the bits changed that the
// operation would change (a program clears some of its zero bits, an erase sets some bits).
enum flash_sim_tear_t : uint8_t {
    FLASH_SIM_TEAR_HALF = 0, // its first half done, the rest untouched (the default)
    FLASH_SIM_TEAR_NOTHING,  // nothing of it done
    FLASH_SIM_TEAR_ALL,      // all of it done; the power goes before it reports back
    FLASH_SIM_TEAR_RANDOM,   // from the seed, cut by cut: a prefix done and the next byte half
                             // done, or every byte half done (cells working in parallel)
};
void flash_sim_set_tear(flash_sim_tear_t tear, uint32_t seed);

void flash_sim_set_strict(bool strict);
// Told before every program and erase, with its area offset and length (tests that pick cut
// points or failures by what the layer is doing); it may call the controls above.
typedef void (*flash_sim_write_observer_t)(flash_sim_op_t op, uint32_t offset, uint32_t length);
void flash_sim_set_write_observer(flash_sim_write_observer_t observer);

// Hooks the host program defines (weakly referenced; tests leave them out), called from the
// operation's thread: a program over unerased bytes at an area offset, and the power going.
void flash_sim_host_violation(uint32_t offset) __attribute__((weak));
void flash_sim_host_power_cut(void) __attribute__((weak));

struct flash_sim_stats_t {
    uint64_t reads;
    uint64_t programs;
    uint64_t erases;
    uint64_t program_violations;
    uint64_t bytes_programmed;
};
flash_sim_stats_t flash_sim_stats(void);
uint32_t flash_sim_page_erase_count(uint32_t page);
void flash_sim_reset_stats(void);
