// Colour conversion from the value itself: decode the input colour space, then the format
// conversion, remembering the last result.

#include "shared-bindings/displayio/ColorConverter.h"

#include "py/objexcept.h"

// Turns raw input values into display pixels, with one optional transparent colour and a one-entry
// cache for repeated values. Conversion tests for transparency first, then the cache, and only
// then does the full work. Construction sets no transparent colour and leaves the cached colour
// space null, so the first conversion cannot hit. The 16-bit output colour space set here serves
// the single-colour conversion; other callers pass their own.
void common_hal_displayio_colorconverter_construct(displayio_colorconverter_t *self, bool dither,
                                                   displayio_colorspace_t input_colorspace) {
    self->dither = dither;
    self->input_colorspace = input_colorspace;
    self->output_colorspace = {};
    self->output_colorspace.depth = 16;
    self->transparent_color = DISPLAYIO_COLORCONVERTER_NO_TRANSPARENT_COLOR;
    self->cached_colorspace = nullptr;
}

void displayio_colorconverter_convert(displayio_colorconverter_t *self, const _displayio_colorspace_t *colorspace,
                                      const displayio_input_pixel_t *input, displayio_output_pixel_t *output) {
    uint32_t pixel = input->pixel;
    // The raw value is compared before decoding, so the transparent colour must be given in the
    // input colour space. output->pixel is left untouched.
    if (pixel == self->transparent_color) {
        output->opaque = false;
        return;
    }
    // Dithered results also depend on the pixel's position, so they bypass the cache. The
    // grayscale fields are compared as well because the colour space may be altered in place
    // behind the same pointer. A hit writes only output->pixel, so the caller must have set
    // output->opaque to true beforehand.
    if (!self->dither && self->cached_colorspace == colorspace && self->cached_input_pixel == pixel &&
        self->cached_colorspace_grayscale == colorspace->grayscale &&
        self->cached_colorspace_grayscale_bit == colorspace->grayscale_bit) {
        output->pixel = self->cached_output_color;
        return;
    }
    // Works on a copy, which keeps the position fields for dithering and leaves the caller's input
    // unchanged.
    displayio_input_pixel_t color = *input;
    color.pixel = displayio_colorconverter_convert_pixel((displayio_colorspace_t)self->input_colorspace, pixel);
    displayio_convert_color(colorspace, self->dither, &color, output);
    // Only opaque results are remembered: a hit returns an opaque pixel.
    if (!self->dither && output->opaque) {
        self->cached_colorspace = colorspace;
        self->cached_input_pixel = pixel;
        self->cached_output_color = output->pixel;
        self->cached_colorspace_grayscale = colorspace->grayscale;
        self->cached_colorspace_grayscale_bit = colorspace->grayscale_bit;
    }
}

// Converts as if at position 0. The transparent colour returns 0, which a visible colour can also
// produce.
uint32_t common_hal_displayio_colorconverter_convert(displayio_colorconverter_t *self, uint32_t color) {
    displayio_input_pixel_t input = {color, 0, 0, 0, 0, 0};
    displayio_output_pixel_t output = {0, true};
    displayio_colorconverter_convert(self, &self->output_colorspace, &input, &output);
    return output.opaque ? output.pixel : 0;
}

void common_hal_displayio_colorconverter_set_dither(displayio_colorconverter_t *self, bool dither) {
    // The cache needs no reset: its entry was made without dithering and is consulted only while
    // dithering is off.
    self->dither = dither;
}

bool common_hal_displayio_colorconverter_get_dither(const displayio_colorconverter_t *self) { return self->dither; }

void common_hal_displayio_colorconverter_make_transparent(displayio_colorconverter_t *self, uint32_t color) {
    // Setting a second colour raises, even the same one again, so make_opaque must be called
    // before the choice is changed.
    if (self->transparent_color != DISPLAYIO_COLORCONVERTER_NO_TRANSPARENT_COLOR) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("only one color can be transparent at a time"));
    }
    self->transparent_color = color;
}

void common_hal_displayio_colorconverter_make_opaque(displayio_colorconverter_t *self, uint32_t color) {
    (void)color; // whichever colour was transparent becomes opaque
    self->transparent_color = DISPLAYIO_COLORCONVERTER_NO_TRANSPARENT_COLOR;
}
