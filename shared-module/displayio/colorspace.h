// Colour spaces: the output format a display asks for, the ways an input value encodes a
// colour, the pixel records passed between the compositor and the shaders, and the conversion
// of a 24-bit colour into any output format.
#pragma once

#include <cstdint>

// The output format. Every display owns one; shaders cache their results keyed on its address
// and its two grey fields.
struct _displayio_colorspace_t {
    uint8_t depth;          // bits per output pixel: 1, 2, 4, 8, 16, 24 or 32
    uint8_t bytes_per_cell; // bytes the display addresses as one unit
    uint8_t tricolor_hue;   // hue (0-239) of a three-colour display's colour
    uint8_t fourcolor_hue;
    uint8_t grayscale_bit;  // right shift of the 8-bit luma, normally 8 - depth
    bool grayscale;
    bool tricolor;
    bool fourcolor;
    bool sixcolor;
    bool sevencolor;
    bool pixels_in_byte_share_row;
    bool reverse_pixels_in_byte;
    bool reverse_bytes_in_word;
    bool dither;
};

// How an input value encodes a colour (the Python Colorspace members' values).
typedef enum : uint8_t {
    DISPLAYIO_COLORSPACE_RGB888 = 0,
    DISPLAYIO_COLORSPACE_RGB565 = 1,
    DISPLAYIO_COLORSPACE_RGB555 = 2,
    DISPLAYIO_COLORSPACE_RGB565_SWAPPED = 3,
    DISPLAYIO_COLORSPACE_RGB555_SWAPPED = 4,
    DISPLAYIO_COLORSPACE_BGR565 = 5,
    DISPLAYIO_COLORSPACE_BGR555 = 6,
    DISPLAYIO_COLORSPACE_BGR565_SWAPPED = 7,
    DISPLAYIO_COLORSPACE_BGR555_SWAPPED = 8,
    DISPLAYIO_COLORSPACE_L8 = 9,
} displayio_colorspace_t;

struct displayio_input_pixel_t {
    uint32_t pixel;  // the value read from the bitmap
    uint16_t x;      // position inside the tile grid
    uint16_t y;
    uint16_t tile;
    uint16_t tile_x; // position of the pixel in the source bitmap (dithering noise is keyed on it)
    uint16_t tile_y;
};

struct displayio_output_pixel_t {
    uint32_t pixel; // in the output format
    bool opaque;    // set by the compositor; a shader clears it for a transparent result
};

// Colour measures of 0xRRGGBB.
uint8_t displayio_colorconverter_compute_luma(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_chroma(uint32_t color_rgb888);
// 0-239: red 0, yellow 40, green 80, cyan 120, blue 160, magenta 200.
uint8_t displayio_colorconverter_compute_hue(uint32_t color_rgb888);
bool displayio_colorconverter_hue_is_near(uint8_t reference_hue, uint8_t hue);
uint8_t displayio_colorconverter_compute_sixcolor(uint32_t color_rgb888);
uint8_t displayio_colorconverter_compute_sevencolor(uint32_t color_rgb888);
// The dithering noise of a source position, 0..254.
uint32_t displayio_colorconverter_dither_noise_2(uint32_t x, uint32_t y);

// The value read in an input colour space, as 0xRRGGBB.
uint32_t displayio_colorconverter_convert_pixel(displayio_colorspace_t colorspace, uint32_t pixel);
// input->pixel (0xRRGGBB) in the output format; a depth the format cannot produce leaves the
// pixel not opaque.
void displayio_convert_color(const _displayio_colorspace_t *colorspace, bool dither,
                             const displayio_input_pixel_t *input, displayio_output_pixel_t *output);
