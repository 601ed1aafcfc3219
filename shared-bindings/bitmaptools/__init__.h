// The bitmaptools module: whole-bitmap operations on pixel values.
#pragma once

#include "shared-module/displayio/Bitmap.h"

// Copies source (x1, y1)-(x2, y2) to dest at (x, y), in the order that keeps an overlapping
// copy within one bitmap correct. A skipped index is not copied (source) or not overwritten
// (dest); the _none flags say that no index is skipped.
void common_hal_bitmaptools_blit(displayio_bitmap_t *dest, const displayio_bitmap_t *source, int16_t x, int16_t y,
                                 int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t skip_source_index,
                                 bool skip_source_index_none, uint32_t skip_dest_index, bool skip_dest_index_none);
