// displayio.ColorConverter: a shader that reads the colour from the pixel value.
#pragma once

#include "shared-module/displayio/ColorConverter.h"

extern const kt_obj_type_t displayio_colorconverter_type;

void common_hal_displayio_colorconverter_construct(displayio_colorconverter_t *self, bool dither,
                                                   displayio_colorspace_t input_colorspace);
// The value as RGB565 (the converter's own output format), 0 for the transparent colour.
uint32_t common_hal_displayio_colorconverter_convert(displayio_colorconverter_t *self, uint32_t color);
void common_hal_displayio_colorconverter_set_dither(displayio_colorconverter_t *self, bool dither);
bool common_hal_displayio_colorconverter_get_dither(const displayio_colorconverter_t *self);
// RuntimeError when a transparent colour is already set.
void common_hal_displayio_colorconverter_make_transparent(displayio_colorconverter_t *self, uint32_t color);
void common_hal_displayio_colorconverter_make_opaque(displayio_colorconverter_t *self, uint32_t color);
