// The palette record: colours with a per-slot cache of their conversion to one output format.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/colorspace.h"

struct _displayio_color_t {
    uint32_t rgb888;
    const _displayio_colorspace_t *cached_colorspace; // null: nothing cached
    uint32_t cached_color;
    uint8_t cached_colorspace_grayscale_bit;
    bool cached_colorspace_grayscale;
    bool transparent;
};

struct displayio_palette_t {
    kt_obj_base_t base;
    _displayio_color_t *colors;
    uint32_t color_count;
    bool needs_refresh;
    bool dither;
};

// The colour of palette index input->pixel; an index beyond the palette or a transparent slot
// leaves the output not opaque.
void displayio_palette_get_color(displayio_palette_t *self, const _displayio_colorspace_t *colorspace,
                                 const displayio_input_pixel_t *input, displayio_output_pixel_t *output);
bool displayio_palette_needs_refresh(const displayio_palette_t *self);
void displayio_palette_finish_refresh(displayio_palette_t *self);

// The cached colour of a slot for this format, when the cache holds one: the compositor's path.
inline bool displayio_palette_cached(const _displayio_color_t *slot, const _displayio_colorspace_t *colorspace,
                                     uint32_t *color) {
    if (slot->cached_colorspace != colorspace || slot->cached_colorspace_grayscale != colorspace->grayscale ||
        slot->cached_colorspace_grayscale_bit != colorspace->grayscale_bit) {
        return false;
    }
    *color = slot->cached_color;
    return true;
}
