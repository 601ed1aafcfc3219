// displayio.OnDiskBitmap: a bitmap whose pixels stay in a BMP file.
#pragma once

#include "shared-module/displayio/OnDiskBitmap.h"

extern const kt_obj_type_t displayio_ondiskbitmap_type;

// file: an open binary file. Bad files raise ValueError; a read error OSError.
void common_hal_displayio_ondiskbitmap_construct(displayio_ondiskbitmap_t *self, kt_obj_t file);
// 0 outside the image or when the read fails.
uint32_t common_hal_displayio_ondiskbitmap_get_pixel(displayio_ondiskbitmap_t *self, int16_t x, int16_t y);
uint16_t common_hal_displayio_ondiskbitmap_get_width(const displayio_ondiskbitmap_t *self);
uint16_t common_hal_displayio_ondiskbitmap_get_height(const displayio_ondiskbitmap_t *self);
kt_obj_t common_hal_displayio_ondiskbitmap_get_pixel_shader(const displayio_ondiskbitmap_t *self);
