// tilepalettemapper.TilePaletteMapper: a shader with a value mapping per tile-grid cell.
#pragma once

#include "shared-module/tilepalettemapper/TilePaletteMapper.h"

extern const kt_obj_type_t tilepalettemapper_tilepalettemapper_type;

void common_hal_tilepalettemapper_tilepalettemapper_construct(tilepalettemapper_tilepalettemapper_t *self,
                                                              kt_obj_t pixel_shader, uint16_t input_color_count);
uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_width(const tilepalettemapper_tilepalettemapper_t *self);
uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_height(const tilepalettemapper_tilepalettemapper_t *self);
kt_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(const tilepalettemapper_tilepalettemapper_t *self);
kt_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_tilegrid(const tilepalettemapper_tilepalettemapper_t *self);
// The mapping of cell (x, y): input_color_count values.
const uint32_t *common_hal_tilepalettemapper_tilepalettemapper_get_mapping(const tilepalettemapper_tilepalettemapper_t *self,
                                                                            uint16_t x, uint16_t y);
// Replaces the first n entries of cell (x, y) and marks the cell dirty in the grid.
void common_hal_tilepalettemapper_tilepalettemapper_set_mapping(tilepalettemapper_tilepalettemapper_t *self, uint16_t x,
                                                                uint16_t y, const uint32_t *values, size_t n);
