// The tile palette mapper record: every grid cell maps bitmap values to entries of one
// underlying Palette or ColorConverter.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/colorspace.h"

struct tilepalettemapper_tilepalettemapper_t {
    kt_obj_base_t base;
    kt_obj_t pixel_shader; // Palette or ColorConverter
    kt_obj_t tilegrid;     // the bound grid; None until bound
    uint16_t width_in_tiles;
    uint16_t height_in_tiles;
    uint16_t input_color_count;
    uint32_t *tile_mappings; // input_color_count entries per cell, cells row-major
};

// Binds the mapper to a grid (RuntimeError when it is bound already).
void tilepalettemapper_tilepalettemapper_bind(tilepalettemapper_tilepalettemapper_t *self, kt_obj_t tilegrid);
// The colour of input->pixel in tile-map cell (column, row).
void tilepalettemapper_tilepalettemapper_get_color(tilepalettemapper_tilepalettemapper_t *self,
                                                   const _displayio_colorspace_t *colorspace,
                                                   const displayio_input_pixel_t *input,
                                                   displayio_output_pixel_t *output, uint16_t column, uint16_t row);
// Whether the underlying shader calls for a redraw, and the end of a refresh for it.
bool tilepalettemapper_tilepalettemapper_needs_refresh(const tilepalettemapper_tilepalettemapper_t *self);
void tilepalettemapper_tilepalettemapper_finish_refresh(tilepalettemapper_tilepalettemapper_t *self);
