// Palette slots and their conversion cache: an unchanged palette costs one comparison per
// pixel; dithering bypasses the cache because its result depends on the position.

#include "shared-bindings/displayio/Palette.h"

#include "py/misc.h"

// Holds a table of colours and turns a pixel's index into an output colour for a given format.
// Each slot remembers its last undithered result together with the format it was made for, and
// changing the colour discards that result. Changes to a colour or its transparency set
// needs_refresh, which stays set until displayio_palette_finish_refresh clears it. The setters and
// getters do not check the index, so their callers must keep it below color_count.
void common_hal_displayio_palette_construct(displayio_palette_t *self, uint32_t color_count, bool dither) {
    self->color_count = color_count;
    // The cached pointers are keys only, never followed, so the collector need not scan them.
    self->colors = (_displayio_color_t *)m_malloc_without_collect(color_count * sizeof(_displayio_color_t));
    self->dither = dither;
    self->needs_refresh = false;
}

void common_hal_displayio_palette_set_color(displayio_palette_t *self, uint32_t palette_index, uint32_t color) {
    _displayio_color_t *slot = &self->colors[palette_index];
    if (slot->rgb888 == color) {
        return;
    }
    slot->rgb888 = color;
    // Without a format key the old result can no longer match, so the next lookup converts the new
    // colour.
    slot->cached_colorspace = nullptr;
    self->needs_refresh = true;
}

uint32_t common_hal_displayio_palette_get_color(const displayio_palette_t *self, uint32_t palette_index) {
    return self->colors[palette_index].rgb888;
}

uint32_t common_hal_displayio_palette_get_len(const displayio_palette_t *self) { return self->color_count; }

void common_hal_displayio_palette_set_dither(displayio_palette_t *self, bool dither) { self->dither = dither; }

bool common_hal_displayio_palette_get_dither(const displayio_palette_t *self) { return self->dither; }

void common_hal_displayio_palette_make_opaque(displayio_palette_t *self, uint32_t palette_index) {
    // The cached colour can stay, because transparency is tested before the cache is consulted.
    self->colors[palette_index].transparent = false;
    self->needs_refresh = true;
}

void common_hal_displayio_palette_make_transparent(displayio_palette_t *self, uint32_t palette_index) {
    self->colors[palette_index].transparent = true;
    self->needs_refresh = true;
}

bool common_hal_displayio_palette_is_transparent(const displayio_palette_t *self, uint32_t palette_index) {
    return self->colors[palette_index].transparent;
}

void displayio_palette_get_color(displayio_palette_t *self, const _displayio_colorspace_t *colorspace,
                                 const displayio_input_pixel_t *input, displayio_output_pixel_t *output) {
    uint32_t index = input->pixel;
    // An index beyond the table is treated as transparent; the comparison also guards the array
    // access after it.
    if (index >= self->color_count || self->colors[index].transparent) {
        output->opaque = false;
        return;
    }
    _displayio_color_t *slot = &self->colors[index];
    // A hit fills in only the pixel; opaque keeps the value the caller gave it.
    if (!self->dither && displayio_palette_cached(slot, colorspace, &output->pixel)) {
        return;
    }
    // Working on a copy keeps the other input fields, which dithering needs, and leaves the
    // caller's index intact.
    displayio_input_pixel_t color = *input;
    color.pixel = slot->rgb888;
    displayio_convert_color(colorspace, self->dither, &color, output);
    // A format that yields no colour is not cached: the cache holds opaque results only.
    if (!self->dither && output->opaque) {
        slot->cached_colorspace = colorspace;
        slot->cached_colorspace_grayscale_bit = colorspace->grayscale_bit;
        slot->cached_colorspace_grayscale = colorspace->grayscale;
        slot->cached_color = output->pixel;
    }
}

bool displayio_palette_needs_refresh(const displayio_palette_t *self) { return self->needs_refresh; }

void displayio_palette_finish_refresh(displayio_palette_t *self) { self->needs_refresh = false; }
