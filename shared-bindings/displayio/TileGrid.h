// displayio.TileGrid: a grid of tiles cut from a bitmap.
#pragma once

#include "shared-module/displayio/TileGrid.h"

extern const kt_obj_type_t displayio_tilegrid_type;

// Tile storage from the heap; a TilePaletteMapper shader is bound to the grid.
void common_hal_displayio_tilegrid_construct(displayio_tilegrid_t *self, kt_obj_t bitmap, uint16_t bitmap_width_in_tiles,
                                             uint16_t bitmap_height_in_tiles, kt_obj_t pixel_shader, uint16_t width,
                                             uint16_t height, uint16_t tile_width, uint16_t tile_height, int16_t x,
                                             int16_t y, uint16_t default_tile);
bool common_hal_displayio_tilegrid_get_hidden(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_hidden(displayio_tilegrid_t *self, bool hidden);
int16_t common_hal_displayio_tilegrid_get_x(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_x(displayio_tilegrid_t *self, int16_t x);
int16_t common_hal_displayio_tilegrid_get_y(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_y(displayio_tilegrid_t *self, int16_t y);
bool common_hal_displayio_tilegrid_get_flip_x(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_flip_x(displayio_tilegrid_t *self, bool flip_x);
bool common_hal_displayio_tilegrid_get_flip_y(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_flip_y(displayio_tilegrid_t *self, bool flip_y);
bool common_hal_displayio_tilegrid_get_transpose_xy(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_transpose_xy(displayio_tilegrid_t *self, bool transpose_xy);
kt_obj_t common_hal_displayio_tilegrid_get_pixel_shader(const displayio_tilegrid_t *self);
void common_hal_displayio_tilegrid_set_pixel_shader(displayio_tilegrid_t *self, kt_obj_t pixel_shader);
kt_obj_t common_hal_displayio_tilegrid_get_bitmap(const displayio_tilegrid_t *self);
// The new bitmap has the size of the current one (the binding checks it).
void common_hal_displayio_tilegrid_set_bitmap(displayio_tilegrid_t *self, kt_obj_t bitmap);
uint16_t common_hal_displayio_tilegrid_get_width(const displayio_tilegrid_t *self);
uint16_t common_hal_displayio_tilegrid_get_height(const displayio_tilegrid_t *self);
uint16_t common_hal_displayio_tilegrid_get_tile_width(const displayio_tilegrid_t *self);
uint16_t common_hal_displayio_tilegrid_get_tile_height(const displayio_tilegrid_t *self);
// Tile-map cell (x, y); setting marks it dirty (ValueError for a tile beyond the bitmap).
uint16_t common_hal_displayio_tilegrid_get_tile(const displayio_tilegrid_t *self, uint16_t x, uint16_t y);
void common_hal_displayio_tilegrid_set_tile(displayio_tilegrid_t *self, uint16_t x, uint16_t y, uint16_t tile_index);
// Scrolls the tile map: a full redraw.
void common_hal_displayio_tilegrid_set_top_left(displayio_tilegrid_t *self, uint16_t x, uint16_t y);
// Local unscaled (x, y) lies in the grid.
bool common_hal_displayio_tilegrid_contains(const displayio_tilegrid_t *self, int16_t x, int16_t y);

// For the bindings: the cell (x, y) of an int index (row by row) or an (x, y) pair in a grid of
// width x height cells; IndexError outside.
void displayio_tilegrid_cell_of(kt_obj_t index, uint16_t width, uint16_t height, uint16_t *x, uint16_t *y);
// For the bindings: the grid behind a TileGrid or an instance of a Python subclass, else null.
displayio_tilegrid_t *displayio_tilegrid_native(kt_obj_t obj);
