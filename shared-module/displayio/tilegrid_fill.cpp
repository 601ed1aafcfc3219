// Compositing a tile grid into one rectangle of the display: the inner loop of every refresh.
//
// The walk follows the grid's local coordinates (rows ly, columns lx) and places each pixel in
// the buffer through the flips, mirroring and transposition of grid and display. Along a row
// the tile only changes at tile edges and the source column only every `scale` pixels, so
// those are stepped rather than divided per pixel, and the source pixels of a tile are read
// and shaded a chunk at a time; the source, the shader and the output format are chosen once
// per call.

#include <cstring>
#include <type_traits>

#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/OnDiskBitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"
#include "shared-module/displayio/pixel_store.h"

namespace {

// Source pixels are handled in chunks: read, then shaded, then placed (each source pixel
// covers `scale` display pixels along the row).
constexpr int chunk_pixels = 64;

struct chunk_t {
    uint32_t value[chunk_pixels];
    uint32_t color[chunk_pixels];
    uint8_t opaque[chunk_pixels];
    bool all_opaque; // every colour of the chunk is opaque (`opaque` is then not filled in)
};

// Where the chunk's source pixels come from: tile, cell and position in the source bitmap.
struct chunk_origin_t {
    uint32_t tile;
    uint16_t column; // tile-map cell, for a mapper
    uint16_t row;
    uint32_t tile_x; // first source pixel
    uint32_t tile_y;
    int lx;          // grid-local position of its first display pixel
    int ly;
};

// Reads values; with a table, the colours the table gives them instead (see walk_with_shader).
struct bitmap_source_t {
    const displayio_bitmap_t *bitmap;
    const uint32_t *colors = nullptr; // colour of each value, all opaque, when given
    void read(const chunk_origin_t &o, int n, chunk_t *c) const {
        if (colors != nullptr) {
            // Only depths below 8 bits get a table.
            switch (bitmap->bits_per_value) {
                case 4: read_packed<4>(o, n, colors, c->color); return;
                case 2: read_packed<2>(o, n, colors, c->color); return;
                default: read_packed<1>(o, n, colors, c->color); return;
            }
        }
        uint32_t *out = c->value;
        const displayio_bitmap_t *b = bitmap;
        const uint32_t *row = b->data + o.tile_y * b->stride;
        uint32_t x = o.tile_x;
        switch (b->bits_per_value) {
            case 8:
                for (int k = 0; k < n; ++k) {
                    out[k] = ((const uint8_t *)row)[x + k];
                }
                return;
            case 16:
                for (int k = 0; k < n; ++k) {
                    out[k] = ((const uint16_t *)row)[x + k];
                }
                return;
            case 32:
                for (int k = 0; k < n; ++k) {
                    out[k] = row[x + k];
                }
                return;
            case 4: read_packed<4>(o, n, nullptr, out); return;
            case 2: read_packed<2>(o, n, nullptr, out); return;
            default: read_packed<1>(o, n, nullptr, out); return;
        }
    }

    // Values below 8 bits, the first pixel of a byte in its most significant bits: whole
    // bytes at a time between a partial first and last byte.
    template <uint32_t bits>
    void read_packed(const chunk_origin_t &o, int n, const uint32_t *table, uint32_t *out) const {
        constexpr uint32_t per_byte = 8 / bits, mask = (1u << bits) - 1;
        const uint8_t *bytes = (const uint8_t *)(bitmap->data + o.tile_y * bitmap->stride);
        const uint32_t x = o.tile_x;
        auto put = [&](int k, uint32_t value) { out[k] = table != nullptr ? table[value] : value; };
        auto one = [&](int k) {
            uint32_t xk = x + (uint32_t)k;
            put(k, (bytes[xk / per_byte] >> ((per_byte - 1 - xk % per_byte) * bits)) & mask);
        };
        int k = 0;
        while (k < n && (x + (uint32_t)k) % per_byte != 0) {
            one(k++);
        }
        const uint8_t *p = bytes + (x + (uint32_t)k) / per_byte;
        for (; k + (int)per_byte <= n; k += (int)per_byte) {
            uint32_t byte = *p++;
            for (uint32_t j = 0; j < per_byte; ++j) {
                put(k + (int)j, (byte >> ((per_byte - 1 - j) * bits)) & mask);
            }
        }
        while (k < n) {
            one(k++);
        }
    }
};

struct disk_source_t {
    displayio_ondiskbitmap_t *bitmap;
    void read(const chunk_origin_t &o, int n, chunk_t *c) const {
        for (int k = 0; k < n; ++k) {
            c->value[k] = common_hal_displayio_ondiskbitmap_get_pixel(bitmap, (int16_t)(o.tile_x + k), (int16_t)o.tile_y);
        }
    }
};

// The input record of source pixel k of the chunk.
displayio_input_pixel_t input_of(const chunk_origin_t &o, uint32_t value, int k, uint32_t scale) {
    return {value, (uint16_t)(o.lx + k * (int)scale), (uint16_t)o.ly, (uint16_t)o.tile, (uint16_t)(o.tile_x + k),
            (uint16_t)o.tile_y};
}

// Shaders colour a chunk: color[k] and opaque[k] from value[k]. A shader's result depends on
// the value and the source position only, so each source pixel is shaded once however many
// display pixels it covers.
//
// Within one call no palette can change, so the colours of small palettes are remembered for
// the call: each index goes through the palette's own lookup (and its cache) once.
constexpr uint32_t memo_colors = 64;

struct palette_memo_t {
    displayio_palette_t *palette;
    uint8_t state[memo_colors]; // 0: not looked up yet; 1: opaque; 2: not opaque
    uint32_t color[memo_colors];

    explicit palette_memo_t(displayio_palette_t *p) : palette(p) { std::memset(state, 0, sizeof(state)); }

    // Dithered colours depend on the position: they are never remembered.
    bool usable() const { return palette != nullptr && !palette->dither; }

    __attribute__((noinline)) void look_up(const _displayio_colorspace_t *cs, uint32_t index) {
        displayio_input_pixel_t input = {index, 0, 0, 0, 0, 0};
        displayio_output_pixel_t output = {0, true};
        displayio_palette_get_color(palette, cs, &input, &output);
        color[index] = output.pixel;
        state[index] = output.opaque ? 1 : 2;
    }
};

// Index k of the chunk through the palette itself.
__attribute__((noinline)) void shade_directly(displayio_palette_t *palette, const _displayio_colorspace_t *cs,
                                              const chunk_origin_t &o, uint32_t scale, int k, uint32_t index,
                                              chunk_t *c) {
    displayio_input_pixel_t input = input_of(o, index, k, scale);
    displayio_output_pixel_t output = {0, true};
    displayio_palette_get_color(palette, cs, &input, &output);
    c->color[k] = output.pixel;
    c->opaque[k] = output.opaque;
}

// Colours chunk pixel k from palette index `index`; returns the memo state (1 opaque, 2 not),
// or 2 when the pixel was shaded directly (its opaque flag is then set already).
inline uint8_t shade_by_palette(palette_memo_t *memo, const _displayio_colorspace_t *cs, const chunk_origin_t &o,
                                uint32_t scale, int k, uint32_t index, chunk_t *c) {
    if (index >= memo_colors) {
        shade_directly(memo->palette, cs, o, scale, k, index, c);
        return 2;
    }
    if (memo->state[index] == 0) {
        memo->look_up(cs, index);
    }
    c->color[k] = memo->color[index];
    return memo->state[index];
}

// After a chunk went through shade_by_palette: whether all of it is opaque, and when not,
// the opaque flags of the pixels shaded from the memo.
inline void settle_opaque(const palette_memo_t &memo, uint8_t states, const uint32_t *indexes, int n, chunk_t *c) {
    c->all_opaque = states == 1;
    if (!c->all_opaque) {
        for (int k = 0; k < n; ++k) {
            if (indexes[k] < memo_colors) {
                c->opaque[k] = memo.state[indexes[k]] == 1;
            }
        }
    }
}

struct palette_shader_t {
    palette_memo_t memo;
    void shade(const _displayio_colorspace_t *cs, const chunk_origin_t &o, uint32_t scale, int n, chunk_t *c) {
        if (!memo.usable()) {
            for (int k = 0; k < n; ++k) {
                shade_directly(memo.palette, cs, o, scale, k, c->value[k], c);
            }
            c->all_opaque = false; // placed pixel by pixel
            return;
        }
        uint8_t states = 0; // the states met, OR-ed: 1 when every pixel is opaque
        for (int k = 0; k < n; ++k) {
            states |= shade_by_palette(&memo, cs, o, scale, k, c->value[k], c);
        }
        settle_opaque(memo, states, c->value, n, c);
    }
};

struct converter_shader_t {
    displayio_colorconverter_t *converter;
    void shade(const _displayio_colorspace_t *cs, const chunk_origin_t &o, uint32_t scale, int n, chunk_t *c) {
        for (int k = 0; k < n; ++k) {
            displayio_input_pixel_t input = input_of(o, c->value[k], k, scale);
            displayio_output_pixel_t output = {0, true};
            displayio_colorconverter_convert(converter, cs, &input, &output);
            c->color[k] = output.pixel;
            c->opaque[k] = output.opaque;
        }
        c->all_opaque = false; // placed pixel by pixel
    }
};

// A mapper over a palette maps the values of the chunk's cell, then looks up the palette as
// above; over a converter it is asked pixel by pixel.
struct mapper_shader_t {
    tilepalettemapper_tilepalettemapper_t *mapper;
    palette_memo_t memo;
    void shade(const _displayio_colorspace_t *cs, const chunk_origin_t &o, uint32_t scale, int n, chunk_t *c) {
        const tilepalettemapper_tilepalettemapper_t *m = mapper;
        if (!memo.usable() || o.column >= m->width_in_tiles || o.row >= m->height_in_tiles) {
            for (int k = 0; k < n; ++k) {
                displayio_input_pixel_t input = input_of(o, c->value[k], k, scale);
                displayio_output_pixel_t output = {0, true};
                tilepalettemapper_tilepalettemapper_get_color(mapper, cs, &input, &output, o.column, o.row);
                c->color[k] = output.pixel;
                c->opaque[k] = output.opaque;
            }
            c->all_opaque = false; // placed pixel by pixel
            return;
        }
        const uint32_t *mapping = m->tile_mappings + ((size_t)o.row * m->width_in_tiles + o.column) * m->input_color_count;
        uint8_t states = 0;
        for (int k = 0; k < n; ++k) {
            uint32_t value = c->value[k];
            // A value beyond the mapping reaches the palette unchanged.
            c->value[k] = value < m->input_color_count ? mapping[value] : value;
            states |= shade_by_palette(&memo, cs, o, scale, k, c->value[k], c);
        }
        settle_opaque(memo, states, c->value, n, c);
    }
};

// The source gave the colours already, all opaque.
struct colored_shader_t {
    void shade(const _displayio_colorspace_t *cs, const chunk_origin_t &o, uint32_t scale, int n, chunk_t *c) {
        c->all_opaque = true;
    }
};

// No shader: the value is the colour.
struct raw_shader_t {
    void shade(const _displayio_colorspace_t *cs, const chunk_origin_t &o, uint32_t scale, int n, chunk_t *c) {
        for (int k = 0; k < n; ++k) {
            c->color[k] = c->value[k];
            c->opaque[k] = 1;
        }
        c->all_opaque = true;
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

// Places the chunk's colours: source pixel k covers display pixels from `first` (how many of
// its first source pixel's display pixels are already behind) on, `count` in all. Pixels
// already drawn by a layer in front (mask bit set) are left alone.
template <class Store>
bool place(const chunk_t &c, int first, int count, uint32_t scale, int *offset_io, int step, uint32_t *mask,
           const Store &store) {
    bool covered = true;
    int offset = *offset_io;
    int k = 0;
    uint32_t left = scale - (uint32_t)first; // display pixels left for source pixel k
    auto next_source = [&]() {
        if (--left == 0) {
            ++k;
            left = scale;
        }
    };
    if (c.all_opaque && scale == 1 && step == 1) {
        // The common case: one display pixel per source pixel, left to right, all opaque. A
        // mask word with nothing drawn in front is taken whole.
        for (int i = 0; i < count;) {
            uint32_t *word = &mask[offset >> 5];
            int bit0 = offset & 31;
            int span = 32 - bit0 < count - i ? 32 - bit0 : count - i;
            uint32_t taken = *word;
            uint32_t bits = (span == 32 ? 0xFFFFFFFFu : ((1u << span) - 1)) << bit0;
            if (taken == 0) {
                for (int j = 0; j < span; ++j) {
                    store(offset + j, c.color[i + j]);
                }
            } else {
                for (int j = 0; j < span; ++j) {
                    if (!(taken & (1u << (bit0 + j)))) {
                        store(offset + j, c.color[i + j]);
                    }
                }
            }
            *word = taken | bits;
            offset += span;
            i += span;
        }
        *offset_io = offset;
        return true;
    }
    int i = 0;
    while (i < count) {
        uint32_t *word = &mask[offset >> 5];
        if (step == 1 && *word == 0) {
            // Nothing in front along this mask word: no bit to test, one word to write.
            int bit0 = offset & 31;
            int span = 32 - bit0 < count - i ? 32 - bit0 : count - i;
            uint32_t drawn = 0;
            for (int j = 0; j < span; ++j) {
                if (c.all_opaque || c.opaque[k]) {
                    drawn |= 1u << (bit0 + j);
                    store(offset + j, c.color[k]);
                } else {
                    covered = false;
                }
                next_source();
            }
            *word = drawn;
            offset += span;
            i += span;
            continue;
        }
        uint32_t bit = 1u << (offset & 31);
        if (!(*word & bit)) {
            if (c.all_opaque || c.opaque[k]) {
                *word |= bit;
                store(offset, c.color[k]);
            } else {
                covered = false;
            }
        }
        offset += step;
        ++i;
        next_source();
    }
    *offset_io = offset;
    return covered;
}

template <class Source, class Shader, class Store>
bool walk_rows(const walk_t &w, const Source &source, Shader &shader, const Store &store,
               const _displayio_colorspace_t *colorspace, uint32_t *mask) {
    const displayio_tilegrid_t *g = w.grid;
    const uint32_t tw = g->tile_width, th = g->tile_height, bw = g->bitmap_width_in_tiles;
    const uint32_t scale = w.scale;
    bool full_coverage = true;
    chunk_t chunk;
    chunk_origin_t o;
    for (int ly = w.ly0; ly < w.ly_end; ++ly) {
        uint32_t local_y = (uint32_t)ly / scale;
        o.row = (uint16_t)((local_y / th + g->top_left_y) % g->height_in_tiles);
        o.ly = ly;
        uint32_t y_in_tile = local_y % th;
        uint32_t local_x = (uint32_t)w.lx0 / scale;
        uint32_t sub = (uint32_t)w.lx0 % scale; // display pixels of the first source pixel already behind
        uint32_t x_in_tile = local_x % tw;
        uint32_t column = (local_x / tw + g->top_left_x) % g->width_in_tiles;
        // Buffer index of the pixel: a full int, so no area size can wrap it.
        int offset = w.start + ((ly - w.ly0) + w.row_shift) * w.row_step + w.column_shift * w.column_step;
        int lx = w.lx0;
        while (lx < w.lx_end) {
            o.tile = tile_at(w, o.row, column);
            o.column = (uint16_t)column;
            o.tile_y = (o.tile / bw) * th + y_in_tile;
            uint32_t tile_x0 = (o.tile % bw) * tw;
            // The display pixels left in this tile along the row, a chunk of source pixels at a time.
            int run = (int)((tw - x_in_tile) * scale - sub);
            if (run > w.lx_end - lx) {
                run = w.lx_end - lx;
            }
            while (run > 0) {
                int sources = (int)((sub + (uint32_t)run + scale - 1) / scale);
                if (sources > chunk_pixels) {
                    sources = chunk_pixels;
                }
                int count = (int)((uint32_t)sources * scale - sub);
                if (count > run) {
                    count = run;
                }
                o.tile_x = tile_x0 + x_in_tile;
                o.lx = lx - (int)sub;
                source.read(o, sources, &chunk);
                shader.shade(colorspace, o, scale, sources, &chunk);
                if (!place(chunk, (int)sub, count, scale, &offset, w.column_step, mask, store)) {
                    full_coverage = false;
                }
                lx += count;
                run -= count;
                uint32_t advanced = sub + (uint32_t)count;
                x_in_tile += advanced / scale;
                sub = advanced % scale;
            }
            x_in_tile = 0;
            sub = 0;
            if (++column == g->width_in_tiles) {
                column = 0;
            }
        }
    }
    return full_coverage;
}

template <class Source, class Shader>
bool walk_with_store(const walk_t &w, const Source &source, Shader &&shader,
                     const _displayio_colorspace_t *colorspace, const displayio_area_t *area, uint32_t *mask,
                     uint32_t *buffer) {
    if (colorspace->depth == 16) {
        return walk_rows(w, source, shader, pixel_store_16_t{(uint16_t *)buffer}, colorspace, mask);
    }
    return walk_rows(w, source, shader, pixel_store_t{colorspace, buffer, displayio_area_width(area)}, colorspace, mask);
}

// A bitmap below 8 bits per value under an undithered palette that gives every value an
// opaque colour: the colours of all its values, looked up once per call.
bool opaque_color_table(const displayio_bitmap_t *bitmap, displayio_palette_t *palette,
                        const _displayio_colorspace_t *cs, uint32_t *table) {
    if (bitmap->bits_per_value >= 8 || palette->dither) {
        return false;
    }
    palette_memo_t memo(palette);
    for (uint32_t value = 0; value < (1u << bitmap->bits_per_value); ++value) {
        memo.look_up(cs, value);
        if (memo.state[value] != 1) {
            return false;
        }
        table[value] = memo.color[value];
    }
    return true;
}

template <class Source>
bool walk_with_shader(const walk_t &w, const Source &source, const _displayio_colorspace_t *colorspace,
                      const displayio_area_t *area, uint32_t *mask, uint32_t *buffer) {
    kt_obj_t shader = w.grid->pixel_shader;
    if (kt_obj_is_exact_type(shader, &displayio_palette_type)) {
        displayio_palette_t *palette = (displayio_palette_t *)KT_OBJ_TO_PTR(shader);
        if constexpr (std::is_same_v<Source, bitmap_source_t>) {
            uint32_t table[16];
            if (opaque_color_table(source.bitmap, palette, colorspace, table)) {
                return walk_with_store(w, bitmap_source_t{source.bitmap, table}, colored_shader_t{}, colorspace, area,
                                       mask, buffer);
            }
        }
        return walk_with_store(w, source, palette_shader_t{palette_memo_t(palette)}, colorspace, area, mask, buffer);
    }
    if (kt_obj_is_exact_type(shader, &displayio_colorconverter_type)) {
        return walk_with_store(w, source, converter_shader_t{(displayio_colorconverter_t *)KT_OBJ_TO_PTR(shader)},
                               colorspace, area, mask, buffer);
    }
    if (kt_obj_is_exact_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        tilepalettemapper_tilepalettemapper_t *mapper = (tilepalettemapper_tilepalettemapper_t *)KT_OBJ_TO_PTR(shader);
        displayio_palette_t *palette = kt_obj_is_exact_type(mapper->pixel_shader, &displayio_palette_type)
                                           ? (displayio_palette_t *)KT_OBJ_TO_PTR(mapper->pixel_shader)
                                           : nullptr;
        return walk_with_store(w, source, mapper_shader_t{mapper, palette_memo_t(palette)}, colorspace, area, mask,
                               buffer);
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
