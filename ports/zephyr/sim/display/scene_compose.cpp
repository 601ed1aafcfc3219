// Piece-by-piece composition into a frame.

#include "ports/zephyr/sim/display/scene_compose.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels per 32-bit word; 24-bit pixels take one word's worth of room each.
uint32_t pixels_per_word(uint8_t depth) { return depth >= 24 ? 1 : 32u / depth; }

// Areas with more pixels than this many words hold are split into bands: 256 pixels at depth 16,
// 4096 at depth 1.
constexpr uint32_t piece_words = 128;

// Rounds down to the full rows that fit, but gives at least one. At depth 1 with column-packed
// bytes and width 300, 4096 / 300 = 13 rows are cut to 8.
uint32_t rows_per_piece(uint32_t width, uint8_t depth, bool share_row) {
    uint32_t rows = std::max<uint32_t>(1, pixels_per_word(depth) * piece_words / width);
    if (depth < 8 && !share_row) {
        // Column-packed bytes span 8 / depth rows: a piece holds whole bytes.
        uint32_t per_byte = 8u / depth;
        rows = std::max(per_byte, rows / per_byte * per_byte);
    }
    return rows;
}

// The larger of the nominal piece and one band at this width, because a wide row is never split:
// width 320 at depth 16 needs 320 pixels, not 256.
uint32_t piece_pixels(uint16_t width, uint8_t depth, bool share_row) {
    return std::max<uint32_t>(pixels_per_word(depth) * piece_words, width * rows_per_piece(width, depth, share_row));
}

// Widens area to whole bytes for packed depths, as a display does before refreshing.
bool clip_to_panel(const sim_scene_t *scene, const displayio_area_t *area, displayio_area_t *out) {
    if (!displayio_area_compute_overlap(&scene->native_area, area, out)) {
        return false;
    }
    const _displayio_colorspace_t *cs = scene->colorspace;
    if (cs->depth < 8) {
        // At depth 1 with one byte per cell, 3..13 grows to 0..16. The upper edge may pass the
        // panel's edge; the frame store drops those pixels.
        int per_byte = (8 / cs->depth) * std::max<int>(1, cs->bytes_per_cell);
        int16_t *lo = cs->pixels_in_byte_share_row ? &out->x1 : &out->y1;
        int16_t *hi = cs->pixels_in_byte_share_row ? &out->x2 : &out->y2;
        *lo = (int16_t)(*lo / per_byte * per_byte);
        if (*hi % per_byte != 0) {
            *hi = (int16_t)(*hi / per_byte * per_byte + per_byte);
        }
    }
    return true;
}

} // namespace

void sim_scene_set_rotation(sim_scene_t *scene, uint16_t width, uint16_t height, int rotation) {
    displayio_buffer_transform_t *t = &scene->transform;
    *t = displayio_null_transform;
    // The remainder keeps the sign, so -90 stays -90 here and becomes 270 below.
    rotation %= 360;
    if (rotation < 0) {
        rotation += 360;
    }
    if (rotation == 180) {
        t->mirror_x = t->mirror_y = true;
    } else if (rotation == 270) {
        t->transpose_xy = t->mirror_y = true;
    } else if (rotation != 0) {
        // Takes 90 and also every other angle that is not a multiple of 90.
        t->transpose_xy = t->mirror_x = true;
    }
    // The logical size is swapped back when the axes are: 240 x 135 shown at 90 degrees is a
    // native 135 x 240.
    uint16_t native_width = t->transpose_xy ? height : width;
    uint16_t native_height = t->transpose_xy ? width : height;
    t->width = native_width;
    t->height = native_height;
    scene->native_area = {0, 0, (int16_t)native_width, (int16_t)native_height, nullptr};
    // A mirrored axis starts at the far edge and steps backwards.
    if (t->mirror_x) {
        t->x = native_width;
        t->dx = -1;
    }
    if (t->mirror_y) {
        t->y = native_height;
        t->dy = -1;
    }
}

size_t sim_scene_buffer_words(uint16_t native_width, uint8_t depth, bool share_row) {
    uint32_t pixels = piece_pixels(native_width, depth, share_row);
    // Depth 24 is packed at three bytes a pixel, so 320 pixels take 240 words; other depths round
    // up to whole words.
    return depth == 24 ? (pixels * 3 + 3) / 4 : (pixels + pixels_per_word(depth) - 1) / pixels_per_word(depth);
}

size_t sim_scene_mask_words(uint16_t native_width, uint8_t depth, bool share_row) {
    // One bit per pixel, with the extra word covering any remainder.
    return piece_pixels(native_width, depth, share_row) / 32 + 1;
}

void sim_scene_compose_area(sim_scene_t *scene, displayio_group_t *root, const displayio_area_t *area) {
    displayio_area_t clipped;
    if (!clip_to_panel(scene, area, &clipped)) {
        return;
    }
    const _displayio_colorspace_t *cs = scene->colorspace;
    uint32_t width = displayio_area_width(&clipped);
    uint32_t rows = displayio_area_size(&clipped) <= pixels_per_word(cs->depth) * piece_words
                        ? displayio_area_height(&clipped)
                        : rows_per_piece(width, cs->depth, cs->pixels_in_byte_share_row);
    // Sized by the frame's width, not the area's: the whole scratch is cleared for each piece, so
    // both buffers must have been allocated for at least this width.
    size_t buffer_bytes = sim_scene_buffer_words(scene->frame.width, cs->depth, cs->pixels_in_byte_share_row) * 4;
    size_t mask_bytes = sim_scene_mask_words(scene->frame.width, cs->depth, cs->pixels_in_byte_share_row) * 4;
    for (int y = clipped.y1; y < clipped.y2; y += (int)rows) {
        displayio_area_t piece = {clipped.x1, (int16_t)y, clipped.x2,
                                  (int16_t)std::min<int>(y + (int)rows, clipped.y2), nullptr};
        std::memset(scene->buffer, 0, buffer_bytes);
        std::memset(scene->mask, 0, mask_bytes);
        // Without a tree the cleared pixels are stored as they are, which blackens the area.
        if (root != nullptr) {
            displayio_group_fill_area(root, cs, &piece, scene->mask, scene->buffer);
        }
        sim_rgb_frame_store(&scene->frame, &piece, cs, scene->buffer);
    }
}

size_t sim_scene_refresh(sim_scene_t *scene, displayio_group_t *root, bool full, displayio_area_t *drawn,
                         size_t max_areas) {
    const displayio_area_t *areas = full || root == nullptr ? &scene->native_area
                                                            : displayio_group_get_refresh_areas(root, nullptr);
    if (full) {
        // The loop below follows the links, so the native area must stand alone in its list.
        scene->native_area.next = nullptr;
    }
    size_t count = 0;
    for (const displayio_area_t *a = areas; a != nullptr; a = a->next) {
        sim_scene_compose_area(scene, root, a);
        // Counting goes on past max_areas, so the result can exceed the number of entries filled
        // in.
        if (count < max_areas) {
            displayio_area_copy(a, &drawn[count]);
        }
        ++count;
    }
    if (root != nullptr) {
        displayio_group_finish_refresh(root);
    }
    return count;
}
