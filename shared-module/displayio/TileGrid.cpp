// Tile grids: construction, the tile map, the transform into display coordinates and the
// areas each refresh must redraw.

#include "shared-bindings/displayio/TileGrid.h"

#include <algorithm>
#include <utility>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objtype.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Keeps a map of tile indices and the flags that decide which parts of the display a refresh must
// redraw. Setters record a change as partial, full or moved, and a new outline is computed at once
// from position, size and the parent's transform. A refresh first asks
// displayio_tilegrid_get_refresh_areas, which turns the flags and the state of bitmap and shader
// into a linked list of areas. displayio_tilegrid_finish_refresh must follow, since it updates the
// record of the drawn outline and clears the flags. dirty_area both collects changes and serves as
// a list node, so its coordinates change meaning during that cycle.
constinit const displayio_buffer_transform_t displayio_null_transform = {0, 0, 1, 1, 1, 0, 0, false, false, false};

namespace {

// Cell width follows the number of tiles in the bitmap, not the indices stored: 255 tiles use
// bytes, 256 already use uint16_t. Code that indexes the map must ask here first.
bool wide_tiles(const displayio_tilegrid_t *self) { return self->tiles_in_bitmap >= 256; }

// With inline_tiles set, the bytes of the pointer field are themselves the map, so tiles must not
// be followed as a pointer.
uint8_t *tile_storage(displayio_tilegrid_t *self) {
    return self->inline_tiles ? (uint8_t *)&self->tiles : self->tiles;
}

const uint8_t *tile_storage(const displayio_tilegrid_t *self) {
    return self->inline_tiles ? (const uint8_t *)&self->tiles : self->tiles;
}

void bind_mapper(displayio_tilegrid_t *self, kt_obj_t shader) {
    if (kt_obj_is_exact_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        tilepalettemapper_tilepalettemapper_bind((tilepalettemapper_tilepalettemapper_t *)KT_OBJ_TO_PTR(shader),
                                                 KT_OBJ_FROM_PTR(self));
    }
}

void ordered(int16_t *a, int16_t *b) {
    if (*b < *a) {
        std::swap(*a, *b);
    }
}

// Display edges of the local span [start, start + length) under step and origin.
void edges_of(int start, int length, int step, int origin, int16_t *e1, int16_t *e2) {
    *e1 = (int16_t)(start * step + origin);
    *e2 = (int16_t)(origin + (start + length) * step);
    // A negative step yields the edges in reverse: start 5, length 10, step -1 and origin 100 give
    // 95 and 85. Unswapped, the area would count as empty.
    ordered(e1, e2);
}

// Must run after a change to position, outline or parent transform, as current_area is a cache.
// pixel_width and pixel_height stay untransposed, so the grid's own transposition swaps them here.
void compute_current_area(displayio_tilegrid_t *self) {
    const displayio_buffer_transform_t *t = self->absolute_transform ? self->absolute_transform : &displayio_null_transform;
    int w = self->transpose_xy ? self->pixel_height : self->pixel_width;
    int h = self->transpose_xy ? self->pixel_width : self->pixel_height;
    displayio_area_t *a = &self->current_area;
    if (!t->transpose_xy) {
        edges_of(self->x, w, t->dx, (int16_t)t->x, &a->x1, &a->x2);
        edges_of(self->y, h, t->dy, (int16_t)t->y, &a->y1, &a->y2);
    } else {
        // Under a transposed parent, local x runs along display y, so the x span takes the y step
        // and origin.
        edges_of(self->x, w, t->dy, (int16_t)t->y, &a->y1, &a->y2);
        edges_of(self->y, h, t->dx, (int16_t)t->x, &a->x1, &a->x2);
    }
}

bool shader_needs_refresh(kt_obj_t shader) {
    if (kt_obj_is_exact_type(shader, &displayio_palette_type)) {
        return displayio_palette_needs_refresh((const displayio_palette_t *)KT_OBJ_TO_PTR(shader));
    }
    if (kt_obj_is_exact_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        return tilepalettemapper_tilepalettemapper_needs_refresh(
            (const tilepalettemapper_tilepalettemapper_t *)KT_OBJ_TO_PTR(shader));
    }
    return false;
}

// Must cover the same types as shader_needs_refresh: a shader whose change is never acknowledged
// could force a full redraw at every refresh.
void shader_finish_refresh(kt_obj_t shader) {
    if (kt_obj_is_exact_type(shader, &displayio_palette_type)) {
        displayio_palette_finish_refresh((displayio_palette_t *)KT_OBJ_TO_PTR(shader));
    } else if (kt_obj_is_exact_type(shader, &tilepalettemapper_tilepalettemapper_type)) {
        tilepalettemapper_tilepalettemapper_finish_refresh((tilepalettemapper_tilepalettemapper_t *)KT_OBJ_TO_PTR(shader));
    }
}

// Null for other sources, such as an OnDiskBitmap, so callers must test the result.
displayio_bitmap_t *bitmap_of(const displayio_tilegrid_t *self) {
    return kt_obj_is_exact_type(self->bitmap, &displayio_bitmap_type) ? (displayio_bitmap_t *)KT_OBJ_TO_PTR(self->bitmap)
                                                                      : nullptr;
}

// The dirty cells in display coordinates.
void dirty_area_on_display(displayio_tilegrid_t *self) {
    const displayio_buffer_transform_t *t = self->absolute_transform ? self->absolute_transform : &displayio_null_transform;
    // Converts in place, so it may run once per refresh: a second pass would transform display
    // coordinates again.
    displayio_area_t *d = &self->dirty_area;
    int x1 = d->x1, x2 = d->x2, y1 = d->y1, y2 = d->y2;
    // Mirroring reverses the edges: in a grid 32 pixels wide, 8 to 16 becomes 24 to 16. The calls
    // to ordered at the end restore the order.
    if (self->flip_x) {
        x1 = self->pixel_width - x1;
        x2 = self->pixel_width - x2;
    }
    if (self->flip_y) {
        y1 = self->pixel_height - y1;
        y2 = self->pixel_height - y2;
    }
    // Two transpositions cancel, so the axes swap only when exactly one of grid and parent
    // transposes.
    bool same = t->transpose_xy == self->transpose_xy;
    int u1 = same ? x1 : y1, u2 = same ? x2 : y2, v1 = same ? y1 : x1, v2 = same ? y2 : x2;
    // The grid's position is in parent coordinates, so the parent's transposition alone decides
    // which offset goes with which display axis.
    int a = t->transpose_xy ? self->y : self->x;
    int b = t->transpose_xy ? self->x : self->y;
    d->x1 = (int16_t)((int16_t)t->x + (u1 + a) * t->dx);
    d->x2 = (int16_t)((int16_t)t->x + (u2 + a) * t->dx);
    d->y1 = (int16_t)((int16_t)t->y + (v1 + b) * t->dy);
    d->y2 = (int16_t)((int16_t)t->y + (v2 + b) * t->dy);
    ordered(&d->x1, &d->x2);
    ordered(&d->y1, &d->y2);
}

// The node is the grid's own area, not a copy, so it can be in one list at a time and changes when
// the grid's areas do.
const displayio_area_t *link(displayio_area_t *area, const displayio_area_t *tail) {
    area->next = tail;
    return area;
}

} // namespace

void common_hal_displayio_tilegrid_construct(displayio_tilegrid_t *self, kt_obj_t bitmap, uint16_t bitmap_width_in_tiles,
                                             uint16_t bitmap_height_in_tiles, kt_obj_t pixel_shader, uint16_t width,
                                             uint16_t height, uint16_t tile_width, uint16_t tile_height, int16_t x,
                                             int16_t y, uint16_t default_tile) {
    self->bitmap = bitmap;
    self->pixel_shader = pixel_shader;
    self->x = x;
    self->y = y;
    self->bitmap_width_in_tiles = bitmap_width_in_tiles;
    self->tiles_in_bitmap = (uint16_t)(bitmap_width_in_tiles * bitmap_height_in_tiles);
    self->width_in_tiles = width;
    self->height_in_tiles = height;
    self->tile_width = tile_width;
    self->tile_height = tile_height;
    self->pixel_width = (uint16_t)(width * tile_width);
    self->pixel_height = (uint16_t)(height * tile_height);
    self->top_left_x = 0;
    self->top_left_y = 0;
    size_t cells = (size_t)width * height;
    size_t bytes = cells * (wide_tiles(self) ? 2 : 1);
    // With a 4-byte pointer, a 2 by 2 grid of byte cells just fits in the field; with uint16_t
    // cells it needs 8 bytes and is allocated.
    self->inline_tiles = bytes <= sizeof(self->tiles);
    if (!self->inline_tiles) {
        self->tiles = (uint8_t *)m_malloc_without_collect(bytes);
    }
    uint8_t *map = tile_storage(self);
    for (size_t i = 0; i < cells; ++i) {
        if (wide_tiles(self)) {
            ((uint16_t *)map)[i] = default_tile;
        } else {
            map[i] = (uint8_t)default_tile;
        }
    }
    self->absolute_transform = nullptr;
    self->dirty_area = {0, 0, 0, 0, nullptr};
    // An empty previous_area means nothing is drawn yet, so the first refresh of a visible grid
    // takes the whole current_area.
    self->previous_area = {0, 0, 0, 0, nullptr};
    self->partial_change = false;
    self->full_change = true;
    self->moved = false;
    self->in_group = false;
    self->flip_x = self->flip_y = self->transpose_xy = false;
    self->hidden = self->hidden_by_parent = self->rendered_hidden = false;
    compute_current_area(self);
    // Bound last, so that a mapper receives a grid whose map and dimensions are in place.
    bind_mapper(self, pixel_shader);
}

bool common_hal_displayio_tilegrid_get_hidden(const displayio_tilegrid_t *self) { return self->hidden; }

// Hiding sets no change flag, because displayio_tilegrid_get_refresh_areas tests for it before
// anything else. Showing asks for a full redraw.
void common_hal_displayio_tilegrid_set_hidden(displayio_tilegrid_t *self, bool hidden) {
    self->hidden = hidden;
    self->rendered_hidden = false;
    if (!hidden) {
        self->full_change = true;
    }
}

// Kept apart from the grid's own flag, so that showing the parent again does not reveal a grid
// that was hidden by itself.
void displayio_tilegrid_set_hidden_by_parent(displayio_tilegrid_t *self, bool hidden) {
    self->hidden_by_parent = hidden;
    self->rendered_hidden = false;
    if (!hidden) {
        self->full_change = true;
    }
}

int16_t common_hal_displayio_tilegrid_get_x(const displayio_tilegrid_t *self) { return self->x; }

// previous_area is left alone, so the next refresh can still repaint the old place.
void common_hal_displayio_tilegrid_set_x(displayio_tilegrid_t *self, int16_t x) {
    if (self->x == x) {
        return;
    }
    self->moved = true;
    self->x = x;
    compute_current_area(self);
}

int16_t common_hal_displayio_tilegrid_get_y(const displayio_tilegrid_t *self) { return self->y; }

void common_hal_displayio_tilegrid_set_y(displayio_tilegrid_t *self, int16_t y) {
    if (self->y == y) {
        return;
    }
    self->moved = true;
    self->y = y;
    compute_current_area(self);
}

bool common_hal_displayio_tilegrid_get_flip_x(const displayio_tilegrid_t *self) { return self->flip_x; }

// A flip rearranges pixels within the same outline, so current_area stays valid and a full redraw
// suffices.
void common_hal_displayio_tilegrid_set_flip_x(displayio_tilegrid_t *self, bool flip_x) {
    if (self->flip_x != flip_x) {
        self->flip_x = flip_x;
        self->full_change = true;
    }
}

bool common_hal_displayio_tilegrid_get_flip_y(const displayio_tilegrid_t *self) { return self->flip_y; }

void common_hal_displayio_tilegrid_set_flip_y(displayio_tilegrid_t *self, bool flip_y) {
    if (self->flip_y != flip_y) {
        self->flip_y = flip_y;
        self->full_change = true;
    }
}

bool common_hal_displayio_tilegrid_get_transpose_xy(const displayio_tilegrid_t *self) { return self->transpose_xy; }

void common_hal_displayio_tilegrid_set_transpose_xy(displayio_tilegrid_t *self, bool transpose_xy) {
    if (self->transpose_xy == transpose_xy) {
        return;
    }
    self->transpose_xy = transpose_xy;
    // A square grid keeps its outline when transposed. Otherwise 32 by 16 becomes 16 by 32, and
    // the path for moves must also repaint what the old outline covered.
    if (self->pixel_width == self->pixel_height) {
        self->full_change = true;
        return;
    }
    compute_current_area(self);
    self->moved = true;
}

kt_obj_t common_hal_displayio_tilegrid_get_pixel_shader(const displayio_tilegrid_t *self) { return self->pixel_shader; }

void common_hal_displayio_tilegrid_set_pixel_shader(displayio_tilegrid_t *self, kt_obj_t pixel_shader) {
    bind_mapper(self, pixel_shader);
    self->pixel_shader = pixel_shader;
    self->full_change = true;
}

kt_obj_t common_hal_displayio_tilegrid_get_bitmap(const displayio_tilegrid_t *self) { return self->bitmap; }

// The tile map, tiles_in_bitmap and the cell width stay as constructed; the stored indices now
// select tiles of the new bitmap.
void common_hal_displayio_tilegrid_set_bitmap(displayio_tilegrid_t *self, kt_obj_t bitmap) {
    self->bitmap = bitmap;
    self->full_change = true;
}

uint16_t common_hal_displayio_tilegrid_get_width(const displayio_tilegrid_t *self) { return self->width_in_tiles; }
uint16_t common_hal_displayio_tilegrid_get_height(const displayio_tilegrid_t *self) { return self->height_in_tiles; }
uint16_t common_hal_displayio_tilegrid_get_tile_width(const displayio_tilegrid_t *self) { return self->tile_width; }
uint16_t common_hal_displayio_tilegrid_get_tile_height(const displayio_tilegrid_t *self) { return self->tile_height; }

uint16_t common_hal_displayio_tilegrid_get_tile(const displayio_tilegrid_t *self, uint16_t x, uint16_t y) {
    const uint8_t *map = tile_storage(self);
    // Row-major: in a grid 4 cells wide, cell (1, 2) is entry 9.
    size_t i = (size_t)y * self->width_in_tiles + x;
    return wide_tiles(self) ? ((const uint16_t *)map)[i] : map[i];
}

void common_hal_displayio_tilegrid_set_tile(displayio_tilegrid_t *self, uint16_t x, uint16_t y, uint16_t tile_index) {
    // Checked before the write, so a rejected index leaves the map unchanged and the byte cast
    // below loses nothing.
    if (tile_index >= self->tiles_in_bitmap) {
        kt_raise_ValueError(KT_ERROR_TEXT("tile index out of bounds"));
    }
    uint8_t *map = tile_storage(self);
    size_t i = (size_t)y * self->width_in_tiles + x;
    if (wide_tiles(self)) {
        ((uint16_t *)map)[i] = tile_index;
    } else {
        map[i] = (uint8_t)tile_index;
    }
    displayio_tilegrid_mark_tile_dirty(self, x, y);
}

// Turns map coordinates into the cell that shows them, undoing the top_left scroll. The remainder
// keeps the sign of the dividend, hence the corrections: with 4 columns and top_left_x 3, map
// column 0 gives -3, then cell column 1.
void displayio_tilegrid_mark_tile_dirty(displayio_tilegrid_t *self, uint16_t x, uint16_t y) {
    int column = ((int)x - self->top_left_x) % self->width_in_tiles;
    int row = ((int)y - self->top_left_y) % self->height_in_tiles;
    if (column < 0) {
        column += self->width_in_tiles;
    }
    if (row < 0) {
        row += self->height_in_tiles;
    }
    const displayio_area_t cell = {(int16_t)(column * self->tile_width), (int16_t)(row * self->tile_height),
                                   (int16_t)((column + 1) * self->tile_width), (int16_t)((row + 1) * self->tile_height),
                                   nullptr};
    // Without a pending partial change, dirty_area may hold leftovers of an earlier refresh in
    // display coordinates, so it is overwritten rather than joined.
    if (self->partial_change) {
        displayio_area_union(&self->dirty_area, &cell, &self->dirty_area);
    } else {
        displayio_area_copy(&cell, &self->dirty_area);
    }
    self->partial_change = true;
}

void common_hal_displayio_tilegrid_set_top_left(displayio_tilegrid_t *self, uint16_t x, uint16_t y) {
    self->top_left_x = x;
    self->top_left_y = y;
    // Scrolling changes what the cells show. Earlier dirty marks used the old scroll, which does
    // no harm because a full change takes precedence.
    self->full_change = true;
}

// Takes a point in the same coordinates as x and y; the left and top edges are inside, the right
// and bottom ones outside.
bool common_hal_displayio_tilegrid_contains(const displayio_tilegrid_t *self, int16_t x, int16_t y) {
    int16_t right = (int16_t)(self->x + self->width_in_tiles * self->tile_width);
    int16_t bottom = (int16_t)(self->y + self->height_in_tiles * self->tile_height);
    return x >= self->x && x < right && y >= self->y && y < bottom;
}

// The pointer is kept, so the transform must outlive its use here, and this must be called again
// after the transform is altered, or current_area goes stale. Null detaches the grid and leaves
// its areas as they were.
void displayio_tilegrid_update_transform(displayio_tilegrid_t *self, const displayio_buffer_transform_t *transform) {
    self->in_group = transform != nullptr;
    self->absolute_transform = transform;
    if (transform != nullptr) {
        self->moved = true;
        compute_current_area(self);
    }
}

const displayio_area_t *displayio_tilegrid_get_refresh_areas(displayio_tilegrid_t *self, const displayio_area_t *tail) {
    bool first_draw = displayio_area_empty(&self->previous_area);
    if (self->hidden || self->hidden_by_parent) {
        self->rendered_hidden = true;
        // What the grid drew last is erased once.
        return first_draw ? tail : link(&self->previous_area, tail);
    }
    // A move repaints both the old and the new place. The later checks can be skipped, since the
    // whole of current_area is covered anyway.
    if (self->moved && !first_draw) {
        displayio_area_union(&self->previous_area, &self->current_area, &self->dirty_area);
        // Compares the joined rectangle with twice the grid's unscaled pixel count. At scale 1, a
        // 10 by 10 grid moved 5 pixels right joins to 150 pixels and stays one area; moved 30, it
        // joins to 400, above the limit of 200, and is sent as two.
        if (displayio_area_size(&self->dirty_area) > 2u * self->pixel_width * self->pixel_height) {
            return link(&self->current_area, link(&self->previous_area, tail));
        }
        return link(&self->dirty_area, tail);
    }
    displayio_bitmap_t *bitmap = bitmap_of(self);
    if (bitmap != nullptr && !displayio_area_empty(&bitmap->dirty_area)) {
        // A bitmap that is the one tile of a one-cell grid redraws only what changed in it;
        // otherwise any cell may show the changed pixels.
        if (self->tiles_in_bitmap == 1 && self->width_in_tiles == 1 && self->height_in_tiles == 1) {
            // In this case bitmap and cell coordinates coincide, so the bitmap's area joins the
            // grid's without conversion.
            if (self->partial_change) {
                displayio_area_union(&self->dirty_area, &bitmap->dirty_area, &self->dirty_area);
            } else {
                displayio_area_copy(&bitmap->dirty_area, &self->dirty_area);
            }
            self->partial_change = true;
        } else {
            self->full_change = true;
        }
    }
    self->full_change = self->full_change || shader_needs_refresh(self->pixel_shader);
    if (self->full_change || first_draw) {
        return link(&self->current_area, tail);
    }
    if (self->partial_change) {
        dirty_area_on_display(self);
        return link(&self->dirty_area, tail);
    }
    return tail;
}

// Must run after the areas have been drawn, because it drops the pending changes here and
// acknowledges those of shader and bitmap.
void displayio_tilegrid_finish_refresh(displayio_tilegrid_t *self) {
    bool first_draw = displayio_area_empty(&self->previous_area);
    if (!first_draw && (self->hidden || self->hidden_by_parent)) {
        // Collapsing the width is enough to make the area empty, which is what first_draw tests.
        self->previous_area.x2 = self->previous_area.x1;
    } else if (self->moved || first_draw) {
        displayio_area_copy(&self->current_area, &self->previous_area);
    }
    self->partial_change = false;
    self->full_change = false;
    self->moved = false;
    shader_finish_refresh(self->pixel_shader);
    displayio_bitmap_t *bitmap = bitmap_of(self);
    if (bitmap != nullptr) {
        displayio_bitmap_finish_refresh(bitmap);
    }
}

// Copies the edges only, so area->next keeps the caller's value; on false, area is untouched.
bool displayio_tilegrid_get_previous_area(const displayio_tilegrid_t *self, displayio_area_t *area) {
    if (displayio_area_empty(&self->previous_area)) {
        return false;
    }
    displayio_area_copy(&self->previous_area, area);
    return true;
}

// Looks up the native base, so instances of derived types work too; null means obj has none.
displayio_tilegrid_t *displayio_tilegrid_native(kt_obj_t obj) {
    kt_obj_t native = kt_obj_cast_to_native_base(obj, &displayio_tilegrid_type);
    return native == KT_OBJ_NULL ? nullptr : (displayio_tilegrid_t *)KT_OBJ_TO_PTR(native);
}
