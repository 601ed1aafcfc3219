// The bitmap record and the operations the compositor and the drawing tools use on it.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"

struct displayio_bitmap_t {
    kt_obj_base_t base;
    uint16_t width;
    uint16_t height;
    uint32_t *data;      // stride x height words; null once deinitialised (or with no pixels)
    uint16_t stride;     // words per row
    uint8_t bits_per_value;
    uint8_t x_shift;     // log2 of the values per byte (0 at 8 bits and more)
    size_t x_mask;
    displayio_area_t dirty_area;
    uint16_t bitmask;    // (1 << bits_per_value) - 1 in 16 bits
    bool read_only;
    bool data_alloc;     // the storage was allocated here
};

// Writes without marking anything dirty; positions outside are ignored.
void displayio_bitmap_write_pixel(displayio_bitmap_t *self, int16_t x, int16_t y, uint32_t value);
// Merges a rectangle into the dirty area (RuntimeError for a read-only bitmap).
void displayio_bitmap_set_dirty_area(displayio_bitmap_t *self, const displayio_area_t *area);
const displayio_area_t *displayio_bitmap_get_refresh_areas(displayio_bitmap_t *self, const displayio_area_t *tail);
void displayio_bitmap_finish_refresh(displayio_bitmap_t *self);

// The value at (x, y) of a position known to lie inside: the compositor's read.
inline uint32_t displayio_bitmap_read_inside(const displayio_bitmap_t *self, uint32_t x, uint32_t y) {
    const uint32_t *row = self->data + y * self->stride;
    switch (self->bits_per_value) {
        case 8: return ((const uint8_t *)row)[x];
        case 16: return ((const uint16_t *)row)[x];
        case 32: return row[x];
        default: {
            uint8_t byte = ((const uint8_t *)row)[x >> self->x_shift];
            uint32_t shift = (uint32_t)(self->x_mask - (x & self->x_mask)) * self->bits_per_value;
            return (byte >> shift) & self->bitmask;
        }
    }
}
