// Rectangular copy between bitmaps (or within one).

#include <algorithm>

#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/util/util.h"

// Copies the source rectangle from (x1, y1) up to but not including (x2, y2) so that its corner
// lands on (x, y) in the destination. The affected area is marked dirty once up front, because the
// pixel writes that follow mark nothing. Destination positions outside the bitmap are skipped, and
// source positions outside read as 0.
void common_hal_bitmaptools_blit(displayio_bitmap_t *dest, const displayio_bitmap_t *source, int16_t x, int16_t y,
                                 int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t skip_source_index,
                                 bool skip_source_index_none, uint32_t skip_dest_index, bool skip_dest_index_none) {
    if (dest->read_only) {
        raise_read_only_error();
    }
    int columns = x2 - x1;
    int rows = y2 - y1;
    // The far edges are limited while still int, before narrowing to 16 bits: x 30 with 10 columns
    // and width 32 ends at 32.
    const displayio_area_t changed = {x, y, (int16_t)std::min(x + columns, (int)dest->width),
                                      (int16_t)std::min(y + rows, (int)dest->height), nullptr};
    displayio_bitmap_set_dirty_area(dest, &changed);
    // Copy away from the side the destination moved to, so that a pixel is read before an
    // overlapping write reaches it.
    bool from_right = x1 < x;
    bool from_bottom = y1 < y;
    for (int i = 0; i < columns; ++i) {
        // With x1 = 0, x2 = 4 and x = 1, the first round reads column 3 and writes column 4, then
        // 2 goes to 3, so no column is overwritten before it is read.
        int source_x = from_right ? x2 - i - 1 : x1 + i;
        int dest_x = from_right ? x + columns - i - 1 : x + i;
        if (dest_x < 0 || dest_x >= dest->width) {
            continue;
        }
        for (int j = 0; j < rows; ++j) {
            int source_y = from_bottom ? y2 - j - 1 : y1 + j;
            int dest_y = from_bottom ? y + rows - j - 1 : y + j;
            if (dest_y < 0 || dest_y >= dest->height) {
                continue;
            }
            uint32_t value = common_hal_displayio_bitmap_get_pixel(source, (int16_t)source_x, (int16_t)source_y);
            if (!skip_dest_index_none &&
                common_hal_displayio_bitmap_get_pixel(dest, (int16_t)dest_x, (int16_t)dest_y) == skip_dest_index) {
                continue;
            }
            if (!skip_source_index_none && value == skip_source_index) {
                continue;
            }
            displayio_bitmap_write_pixel(dest, (int16_t)dest_x, (int16_t)dest_y, value);
        }
    }
}
