// The tile-grid record: a rectangle of tiles, each a piece of a source bitmap coloured by a
// pixel shader, and its part in the refresh cycle.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/area.h"
#include "shared-module/displayio/buffer_transform.h"
#include "shared-module/displayio/colorspace.h"

struct displayio_tilegrid_t {
    kt_obj_base_t base;
    kt_obj_t bitmap;       // Bitmap or OnDiskBitmap
    kt_obj_t pixel_shader; // Palette, ColorConverter, TilePaletteMapper (or None: the value is the colour)
    int16_t x;             // in the parent group, local unscaled pixels
    int16_t y;
    uint16_t pixel_width;
    uint16_t pixel_height;
    uint16_t bitmap_width_in_tiles;
    uint16_t tiles_in_bitmap;
    uint16_t width_in_tiles;
    uint16_t height_in_tiles;
    uint16_t tile_width;
    uint16_t tile_height;
    uint16_t top_left_x;   // tile coordinates shown in the top-left cell (the map wraps round)
    uint16_t top_left_y;
    // Row-major tile map: bytes below 256 tiles in the bitmap, else uint16. A map of up to 4
    // bytes lives in this field itself.
    uint8_t *tiles;
    const displayio_buffer_transform_t *absolute_transform; // the parent group's; null in no group
    displayio_area_t dirty_area;    // changed cells, local unscaled pixels
    displayio_area_t previous_area; // drawn at the last refresh; empty before the first
    displayio_area_t current_area;  // occupied now
    bool partial_change : 1;
    bool full_change : 1;
    bool moved : 1;
    bool inline_tiles : 1;
    bool in_group : 1;
    bool flip_x : 1;
    bool flip_y : 1;
    bool transpose_xy : 1;
    bool hidden : 1;
    bool hidden_by_parent : 1;
    bool rendered_hidden : 1; // its hiding has been drawn
};

void displayio_tilegrid_update_transform(displayio_tilegrid_t *self, const displayio_buffer_transform_t *transform);
void displayio_tilegrid_set_hidden_by_parent(displayio_tilegrid_t *self, bool hidden);
// Renders the grid's part of area into buffer; true when it covered the whole area opaquely.
bool displayio_tilegrid_fill_area(displayio_tilegrid_t *self, const _displayio_colorspace_t *colorspace,
                                  const displayio_area_t *area, uint32_t *mask, uint32_t *buffer);
const displayio_area_t *displayio_tilegrid_get_refresh_areas(displayio_tilegrid_t *self, const displayio_area_t *tail);
void displayio_tilegrid_finish_refresh(displayio_tilegrid_t *self);
// The area drawn at the last refresh; false when none.
bool displayio_tilegrid_get_previous_area(const displayio_tilegrid_t *self, displayio_area_t *area);
// Marks tile-map cell (x, y) for redrawing.
void displayio_tilegrid_mark_tile_dirty(displayio_tilegrid_t *self, uint16_t x, uint16_t y);
