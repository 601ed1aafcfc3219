// The operating system's flash map: fixed areas of a flash device, read, programmed and erased
// through the area, with the device's page layout. On the host the one device is the
// simulated serial NOR flash of ports/zephyr/sim/flash_sim.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "lib/rtos/device.h"

// The area that holds the drive, and where it lies on the external flash.
#define LODESTONE_FLASH_AREA_ID (4)
#define LODESTONE_FLASH_AREA_OFFSET (0x8000)
#define LODESTONE_FLASH_AREA_SIZE (0x7F8000)
#define LODESTONE_FLASH_PAGE_SIZE (4096)
// The drive's FAT volume: the area less its last three pages (two journal pages and the scratch
// page of the flash layer).
#define LODESTONE_DRIVE_BYTES (LODESTONE_FLASH_AREA_SIZE - 3 * LODESTONE_FLASH_PAGE_SIZE)

struct flash_area {
    uint8_t fa_id;
    off_t fa_off;   // start on the device
    size_t fa_size;
    const device *fa_dev;
    const char *fa_label;
};

struct flash_pages_info {
    off_t start_offset; // on the device
    size_t size;
    uint32_t index;
};

// 0, -ENOENT for an unknown id, -ENODEV when the device is not ready, -EIO when its storage
// cannot be opened.
int flash_area_open(uint8_t id, const flash_area **fa);
void flash_area_close(const flash_area *fa);
// Offsets are within the area; 0 or a negative error (-EINVAL outside the area).
int flash_area_read(const flash_area *fa, off_t off, void *dst, size_t len);
int flash_area_write(const flash_area *fa, off_t off, const void *src, size_t len);
// Whole pages only (-EINVAL otherwise).
int flash_area_erase(const flash_area *fa, off_t off, size_t len);
uint8_t flash_area_erased_val(const flash_area *fa);
const device *flash_area_get_device(const flash_area *fa);
// The page holding a device offset.
int flash_get_page_info_by_offs(const device *dev, off_t offset, flash_pages_info *info);
