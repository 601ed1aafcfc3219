// The colour-converter record: the colour is decoded from the value itself, with a cache of
// the last conversion.
#pragma once

#include "py/obj.h"
#include "shared-module/displayio/colorspace.h"

// No 24-bit colour takes this value, so it stands for "no transparent colour".
#define DISPLAYIO_COLORCONVERTER_NO_TRANSPARENT_COLOR (0x1000000u)

struct displayio_colorconverter_t {
    kt_obj_base_t base;
    bool dither;
    uint8_t input_colorspace; // a displayio_colorspace_t
    _displayio_colorspace_t output_colorspace; // for the Python method convert(): depth 16 only
    uint32_t transparent_color;
    // The last conversion, keyed on the format's address and its two grey fields (e-paper
    // changes those between the passes of one refresh).
    const _displayio_colorspace_t *cached_colorspace;
    uint32_t cached_input_pixel;
    uint32_t cached_output_color;
    uint8_t cached_colorspace_grayscale_bit;
    bool cached_colorspace_grayscale;
};

void displayio_colorconverter_convert(displayio_colorconverter_t *self, const _displayio_colorspace_t *colorspace,
                                      const displayio_input_pixel_t *input, displayio_output_pixel_t *output);
// Changing a converter never calls for a redraw.
inline bool displayio_colorconverter_needs_refresh(const displayio_colorconverter_t *self) { return false; }
inline void displayio_colorconverter_finish_refresh(displayio_colorconverter_t *self) {}
