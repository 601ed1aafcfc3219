// displayio.Palette: a table of colours, each one opaque or transparent.
#pragma once

#include "shared-module/displayio/Palette.h"

// Construction takes the number of entries and a dither flag. Colour and transparency are then
// read and changed one entry at a time by palette index, while dither is a single setting for the
// whole palette.
extern const kt_obj_type_t displayio_palette_type;

void common_hal_displayio_palette_construct(displayio_palette_t *self, uint32_t color_count, bool dither);
// Carries a colour only; an entry's transparency goes through make_opaque and make_transparent
// below.
void common_hal_displayio_palette_set_color(displayio_palette_t *self, uint32_t palette_index, uint32_t color);
uint32_t common_hal_displayio_palette_get_color(const displayio_palette_t *self, uint32_t palette_index);
uint32_t common_hal_displayio_palette_get_len(const displayio_palette_t *self);
void common_hal_displayio_palette_set_dither(displayio_palette_t *self, bool dither);
bool common_hal_displayio_palette_get_dither(const displayio_palette_t *self);
void common_hal_displayio_palette_make_opaque(displayio_palette_t *self, uint32_t palette_index);
void common_hal_displayio_palette_make_transparent(displayio_palette_t *self, uint32_t palette_index);
bool common_hal_displayio_palette_is_transparent(const displayio_palette_t *self, uint32_t palette_index);
