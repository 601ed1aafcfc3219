// Per-cell value mappings in front of a Palette or ColorConverter.

#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

#include "py/misc.h"
#include "py/objexcept.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"

namespace {

bool over_palette(const tilepalettemapper_tilepalettemapper_t *self) {
    return kt_obj_is_exact_type(self->pixel_shader, &displayio_palette_type);
}

uint32_t *mapping_of(const tilepalettemapper_tilepalettemapper_t *self, uint16_t x, uint16_t y) {
    return self->tile_mappings + ((size_t)y * self->width_in_tiles + x) * self->input_color_count;
}

void shade(const tilepalettemapper_tilepalettemapper_t *self, const _displayio_colorspace_t *colorspace,
           const displayio_input_pixel_t *input, displayio_output_pixel_t *output) {
    if (over_palette(self)) {
        displayio_palette_get_color((displayio_palette_t *)KT_OBJ_TO_PTR(self->pixel_shader), colorspace, input, output);
    } else {
        displayio_colorconverter_convert((displayio_colorconverter_t *)KT_OBJ_TO_PTR(self->pixel_shader), colorspace,
                                         input, output);
    }
}

} // namespace

void common_hal_tilepalettemapper_tilepalettemapper_construct(tilepalettemapper_tilepalettemapper_t *self,
                                                              kt_obj_t pixel_shader, uint16_t input_color_count) {
    self->pixel_shader = pixel_shader;
    self->tilegrid = kt_const_none;
    self->width_in_tiles = 0;
    self->height_in_tiles = 0;
    self->input_color_count = input_color_count;
    self->tile_mappings = nullptr;
}

void tilepalettemapper_tilepalettemapper_bind(tilepalettemapper_tilepalettemapper_t *self, kt_obj_t tilegrid) {
    if (self->tilegrid != kt_const_none) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("TilePaletteMapper is already bound to a TileGrid"));
    }
    const displayio_tilegrid_t *grid = (const displayio_tilegrid_t *)KT_OBJ_TO_PTR(tilegrid);
    size_t cells = (size_t)grid->width_in_tiles * grid->height_in_tiles;
    uint32_t *mappings = (uint32_t *)m_malloc_without_collect(cells * self->input_color_count * sizeof(uint32_t));
    bool identity = over_palette(self);
    for (size_t cell = 0; cell < cells; ++cell) {
        for (uint32_t j = 0; j < self->input_color_count; ++j) {
            mappings[cell * self->input_color_count + j] = identity ? j : 0;
        }
    }
    self->tile_mappings = mappings;
    self->width_in_tiles = grid->width_in_tiles;
    self->height_in_tiles = grid->height_in_tiles;
    self->tilegrid = tilegrid;
}

void tilepalettemapper_tilepalettemapper_get_color(tilepalettemapper_tilepalettemapper_t *self,
                                                   const _displayio_colorspace_t *colorspace,
                                                   const displayio_input_pixel_t *input,
                                                   displayio_output_pixel_t *output, uint16_t column, uint16_t row) {
    // A value beyond the mapping has no entry: it reaches the shader unchanged.
    if (column >= self->width_in_tiles || row >= self->height_in_tiles || input->pixel >= self->input_color_count) {
        shade(self, colorspace, input, output);
        return;
    }
    displayio_input_pixel_t mapped = {mapping_of(self, column, row)[input->pixel], 0, 0, 0, 0, 0};
    shade(self, colorspace, &mapped, output);
}

bool tilepalettemapper_tilepalettemapper_needs_refresh(const tilepalettemapper_tilepalettemapper_t *self) {
    return over_palette(self) && displayio_palette_needs_refresh((const displayio_palette_t *)KT_OBJ_TO_PTR(self->pixel_shader));
}

void tilepalettemapper_tilepalettemapper_finish_refresh(tilepalettemapper_tilepalettemapper_t *self) {
    if (over_palette(self)) {
        displayio_palette_finish_refresh((displayio_palette_t *)KT_OBJ_TO_PTR(self->pixel_shader));
    }
}

uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_width(const tilepalettemapper_tilepalettemapper_t *self) {
    return self->width_in_tiles;
}

uint16_t common_hal_tilepalettemapper_tilepalettemapper_get_height(const tilepalettemapper_tilepalettemapper_t *self) {
    return self->height_in_tiles;
}

kt_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(const tilepalettemapper_tilepalettemapper_t *self) {
    return self->pixel_shader;
}

kt_obj_t common_hal_tilepalettemapper_tilepalettemapper_get_tilegrid(const tilepalettemapper_tilepalettemapper_t *self) {
    return self->tilegrid;
}

const uint32_t *common_hal_tilepalettemapper_tilepalettemapper_get_mapping(const tilepalettemapper_tilepalettemapper_t *self,
                                                                            uint16_t x, uint16_t y) {
    return mapping_of(self, x, y);
}

void common_hal_tilepalettemapper_tilepalettemapper_set_mapping(tilepalettemapper_tilepalettemapper_t *self, uint16_t x,
                                                                uint16_t y, const uint32_t *values, size_t n) {
    uint32_t *mapping = mapping_of(self, x, y);
    for (size_t i = 0; i < n; ++i) {
        mapping[i] = values[i];
    }
    displayio_tilegrid_mark_tile_dirty((displayio_tilegrid_t *)KT_OBJ_TO_PTR(self->tilegrid), x, y);
}
