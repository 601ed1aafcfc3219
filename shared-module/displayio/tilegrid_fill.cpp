// Compositing a tile grid into one rectangle of the display: the inner loop of every refresh.
//
// The walk follows the grid's local coordinates (rows ly, columns lx) and places each pixel in
// the buffer through the flips, mirroring and transposition of grid and display. Along a row
// the tile only changes at tile edges and the source column only every `scale` pixels, so
// those are stepped rather than divided per pixel; the source, the shader and the output
// format are chosen once per call.

#include <cstring>

#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"
#include "shared-module/displayio/pixel_store.h"

namespace {

// What one pixel's shading needs beyond its value.
struct shade_context_t {
    const _displayio_colorspace_t *colorspace;
    kt_obj_t shader;
    uint16_t column; // tile-map cell, for a mapper
    uint16_t row;
};

struct bitmap_source_t {
    const displayio_bitmap_t *bitmap;
    uint32_t operator()(uint32_t x, uint32_t y) const { return displayio_bitmap_read_inside(bitmap, x, y); }
};

struct disk_source_t {
    displayio_ondiskbitmap_t *bitmap;
    uint32_t operator()(uint32_t x, uint32_t y) const {
        return common_hal_displayio_ondiskbitmap_get_pixel(bitmap, (int16_t)x, (int16_t)y);
    }
};

// Shaders: each sets output->pixel, or clears output->opaque.
struct palette_shader_t {
    displayio_palette_t *palette;
    bool shade(const shade_context_t &ctx, const displayio_input_pixel_t &input, displayio_output_pixel_t *output) const {
        uint32_t index = input.pixel;
        if (index < palette->color_count) {
            const _displayio_color_t *slot = &palette->colors[index];
            if (!slot->transparent && !palette->dither && displayio_palette_cached(slot, ctx.colorspace, &output->pixel)) {
                return true;
            }
        }
        displayio_palette_get_color(palette, ctx.colorspace, &input, output);
        return output->opaque;
    }
};

struct converter_shader_t {
    displayio_colorconverter_t *converter;
    bool shade(const shade_context_t &ctx, const displayio_input_pixel_t &input, displayio_output_pixel_t *output) const {
        displayio_colorconverter_convert(converter, ctx.colorspace, &input, output);
        return output->opaque;
    }
};

struct mapper_shader_t {
    tilepalettemapper_tilepalettemapper_t *mapper;
    bool shade(const shade_context_t &ctx, const displayio_input_pixel_t &input, displayio_output_pixel_t *output) const {
        tilepalettemapper_tilepalettemapper_get_color(mapper, ctx.colorspace, &input, output, ctx.column, ctx.row);
        return output->opaque;
    }
};

// No shader: the value is the colour.
struct raw_shader_t {
    bool shade(const shade_context_t &ctx, const displayio_input_pixel_t &input, displayio_output_pixel_t *output) const {
        output->pixel = input.pixel;
        return true;
    }
};

// The geometry of one call, fixed before the walk.
struct walk_t {
    const displayio_tilegrid_t *grid;
    const uint8_t *map;
    bool wide_tiles;
    uint32_t scale;
    int lx0, lx_end, ly0, ly_end;
    int start, row_shift, row_step, column_shift, column_step;
};

uint16_t tile_at(const walk_t &w, uint32_t row, uint32_t column) {
    size_t i = (size_t)row * w.grid->width_in_tiles + column;
    return w.wide_tiles ? ((const uint16_t *)w.map)[i] : w.map[i];
}

template <class Source, class Shader, class Store>
bool walk_rows(const walk_t &w, const Source &source, const Shader &shader, const Store &store,
               const _displayio_colorspace_t *colorspace, uint32_t *mask) {
    const displayio_tilegrid_t *g = w.grid;
    const uint32_t tw = g->tile_width, th = g->tile_height, bw = g->bitmap_width_in_tiles;
    const uint32_t scale = w.scale;
    bool full_coverage = true;
    shade_context_t ctx = {colorspace, g->pixel_shader, 0, 0};
    displayio_input_pixel_t input = {0, 0, 0, 0, 0, 0};
    for (int ly = w.ly0; ly < w.ly_end; ++ly) {
        int row_offset = w.start + ((ly - w.ly0) + w.row_shift) * w.row_step;
        uint32_t local_y = (uint32_t)ly / scale;
        uint32_t cell_row = (local_y / th + g->top_left_y) % g->height_in_tiles;
        uint32_t y_in_tile = local_y % th;
        ctx.row = (uint16_t)cell_row;
        input.y = (uint16_t)ly;
        uint32_t local_x = (uint32_t)w.lx0 / scale;
        uint32_t sub = (uint32_t)w.lx0 % scale;        // position within one scaled source pixel
        uint32_t x_in_tile = local_x % tw;
        uint32_t cell_column = (local_x / tw + g->top_left_x) % g->width_in_tiles;
        // Buffer index of the pixel: a full int, so no area size can wrap it.
        int offset = row_offset + w.column_shift * w.column_step;
        int lx = w.lx0;
        while (lx < w.lx_end) {
            uint32_t tile = tile_at(w, cell_row, cell_column);
            uint32_t tile_x0 = (tile % bw) * tw;
            uint32_t tile_y = (tile / bw) * th + y_in_tile;
            ctx.column = (uint16_t)cell_column;
            input.tile = (uint16_t)tile;
            input.tile_y = (uint16_t)tile_y;
            // Pixels left in this tile along the row.
            int run = (int)((tw - x_in_tile) * scale - sub);
            int run_end = lx + run < w.lx_end ? lx + run : w.lx_end;
            for (; lx < run_end; ++lx) {
                uint32_t bit = 1u << (offset & 31);
                uint32_t *mask_word = &mask[offset >> 5];
                if (!(*mask_word & bit)) {
                    uint32_t tile_x = tile_x0 + x_in_tile;
                    input.pixel = source(tile_x, tile_y);
                    input.x = (uint16_t)lx;
                    input.tile_x = (uint16_t)tile_x;
                    displayio_output_pixel_t output = {0, true};
                    if (shader.shade(ctx, input, &output)) {
                        *mask_word |= bit;
                        store(offset, output.pixel);
                    } else {
                        full_coverage = false;
                    }
                }
                offset += w.column_step;
                if (++sub == scale) {
                    sub = 0;
                    ++x_in_tile;
                }
            }
            x_in_tile = 0;
            sub = 0;
            if (++cell_column == g->width_in_tiles) {
                cell_column = 0;
            }
        }
    }
    return full_coverage;
}

template <class Source, class Shader>
bool walk_with_store(const walk_t &w, const Source &source, const Shader &shader,
                     const _displayio_colorspace_t *colorspace, const displayio_area_t *area, uint32_t *mask,
                     uint32_t *buffer) {
    if (colorspace->depth == 16) {
        return walk_rows(w, source, shader, pixel_store_16_t{(uint16_t *)buffer}, colorspace, mask);
    }
    return walk_rows(w, source, shader, pixel_store_t{colorspace, buffer, displayio_area_width(area)}, colorspace, mask);
}

template <class Source>
bool walk_with_shader(const walk_t &w, const Source &source, const _displayio_colorspace_t *colorspace,
                      const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    kt_obj_t shader = w.grid->pixel_shader;
    if (kt_obj_is_exact_type(shader, &displayio_palette_type)) {
        return walk_with_store(w, source, palette_shader_t{(displayio_palette_t *)KT_OBJ_TO_PTR(shader)}, colorspace,
                               area, mask, buffer);
    }
    if (kt_obj_is_exact_type(shader, &displayio_colorconverter_type)) {
        return walk_with_store(w, source, converter_shader_t{(displayio_colorconverter_t *)KT_OBJ_TO_PTR(shader)},
                               colorspace, area, mask, buffer);
    }
    if (kt_obj_is_exact_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        return walk_with_store(w, source,
                               mapper_shader_t{(tilepalettemapper_tilepalettemapper_t *)KT_OBJ_TO_PTR(shader)},
                               colorspace, area, mask, buffer);
    }
    return walk_with_store(w, source, raw_shader_t{}, colorspace, area, mask, buffer);
}

} // namespace

bool displayio_tilegrid_fill_area(displayio_tilegrid_t *self, const _displayio_colorspace_t *colorspace,
                                  const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    displayio_area_t overlap;
    const uint8_t *map = self->inline_tiles ? (const uint8_t *)&self->tiles : self->tiles;
    if (map == nullptr || self->hidden || self->hidden_by_parent ||
        !displayio_area_compute_overlap(area, &self->current_area, &overlap)) {
        return false;
    }
    const displayio_buffer_transform_t *t = self->absolute_transform ? self->absolute_transform : &displayio_null_transform;
    bool same_transpose = t->transpose_xy == self->transpose_xy;
    bool fx = same_transpose ? self->flip_x : self->flip_y;
    bool fy = same_transpose ? self->flip_y : self->flip_x;
    bool x_reversed = fx != (t->dx < 0);
    bool y_reversed = fy != (t->dy < 0);
    int width = displayio_area_width(area);
    int start = 0, x_step = 1, y_step = width;
    if (x_reversed) {
        start = width - 1;
        x_step = -1;
    }
    if (y_reversed) {
        start += (displayio_area_height(area) - 1) * width;
        y_step = -width;
    }
    bool full_coverage = displayio_area_equal(area, &overlap);
    displayio_area_t local;
    displayio_area_transform_within(x_reversed, y_reversed, !same_transpose, &overlap, &self->current_area, &local);
    int sx = x_reversed ? area->x2 - overlap.x2 : overlap.x1 - area->x1;
    int sy = y_reversed ? area->y2 - overlap.y2 : overlap.y1 - area->y1;
    walk_t w = {};
    w.grid = self;
    w.map = map;
    w.wide_tiles = self->tiles_in_bitmap >= 256;
    w.scale = t->scale != 0 ? t->scale : 1;
    w.lx0 = local.x1 - self->current_area.x1;
    w.lx_end = local.x2 - self->current_area.x1;
    w.ly0 = local.y1 - self->current_area.y1;
    w.ly_end = local.y2 - self->current_area.y1;
    w.start = start;
    if (same_transpose) {
        w.row_shift = sy;
        w.row_step = y_step;
        w.column_shift = sx;
        w.column_step = x_step;
    } else {
        w.row_shift = sx;
        w.row_step = x_step;
        w.column_shift = sy;
        w.column_step = y_step;
    }
    bool covered;
    if (kt_obj_is_exact_type(self->bitmap, &displayio_bitmap_type)) {
        const displayio_bitmap_t *bitmap = (const displayio_bitmap_t *)KT_OBJ_TO_PTR(self->bitmap);
        if (bitmap->data == nullptr) {
            return false; // deinitialised since
        }
        covered = walk_with_shader(w, bitmap_source_t{bitmap}, colorspace, area, mask, buffer);
    } else {
        covered = walk_with_shader(w, disk_source_t{(displayio_ondiskbitmap_t *)KT_OBJ_TO_PTR(self->bitmap)}, colorspace,
                                   area, mask, buffer);
    }
    return covered && full_coverage;
}
