// Colour conversion: decoding input colour spaces, the colour measures, and the format
// conversion every shader shares.

#include <algorithm>

#include "shared-module/displayio/colorspace.h"

namespace {

// The unsigned products wrap by definition, so overflow is part of the mixing. The mask keeps 31
// bits, which makes the division below yield a fraction of 1 to scale by 255. Equal n gives equal
// noise.
uint32_t dither_noise_1(uint32_t n) {
    n ^= n >> 13;
    uint32_t v = (n * (n * n * 60493u + 19990303u) + 1376312589u) & 0x7FFFFFFFu;
    // The one floating-point step, in single precision.
    return (uint32_t)((float)v / 2147483648.0f * 255.0f);
}

inline uint8_t red_of(uint32_t c) { return (uint8_t)(c >> 16); }
inline uint8_t green_of(uint32_t c) { return (uint8_t)(c >> 8); }
inline uint8_t blue_of(uint32_t c) { return (uint8_t)c; }

// Bits above the low 16 are dropped, so the decoders get a clean 16-bit value.
uint32_t swap_low_bytes(uint32_t v) { return ((v & 0xFF) << 8) | ((v >> 8) & 0xFF); }

uint32_t rgb_of(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// The low bits stay zero, unlike in decode_555: 0xFFFF becomes 0xF8FCF8, not full white. The bgr
// flag only decides which outer field is red.
uint32_t decode_565(uint32_t v, bool bgr) {
    uint32_t high = ((v >> 11) & 0x1F) << 3;
    uint32_t green = ((v >> 5) & 0x3F) << 2;
    uint32_t low = (v & 0x1F) << 3;
    return bgr ? rgb_of(low, green, high) : rgb_of(high, green, low);
}

// Five bits to eight with the top bits repeated below, so 31 is full 255.
uint32_t expand_5(uint32_t f) { return (f << 3) | (f >> 2); }

// Bit 15 is ignored, so 0x7FFF and 0xFFFF both decode to 0xFFFFFF.
uint32_t decode_555(uint32_t v, bool bgr) {
    uint32_t high = expand_5((v >> 10) & 0x1F);
    uint32_t green = expand_5((v >> 5) & 0x1F);
    uint32_t low = expand_5(v & 0x1F);
    return bgr ? rgb_of(low, green, high) : rgb_of(high, green, low);
}

// Truncates without rounding: 0xFF8040 gives fields 31, 32 and 8, packed as 0xFC08.
uint32_t rgb565_of(uint32_t c) { return (uint32_t)((red_of(c) >> 3) << 11 | (green_of(c) >> 2) << 5 | blue_of(c) >> 3); }

// Keeps 3, 3 and 2 bits: 0xFF8040 gives 7, 4 and 1, packed as 0xF1.
uint32_t rgb332_of(uint32_t c) { return (uint32_t)((red_of(c) >> 5) << 5 | (green_of(c) >> 5) << 2 | blue_of(c) >> 6); }

// One bit per channel, set from 128 up, in bits 3, 2 and 1; bit 0 stays 0. 0xFF8040 gives 12.
uint32_t rgbd_of(uint32_t c) { return (uint32_t)((red_of(c) >> 7) << 3 | (green_of(c) >> 7) << 2 | (blue_of(c) >> 7) << 1); }

// Saturates because rgb_of does not mask: 250 + 7 would otherwise carry into the next channel.
uint32_t clamped_add(uint32_t channel, uint32_t noise) { return std::min<uint32_t>(channel + noise, 255); }

// Shifting the position by 33 in x or y gives each channel its own noise, while a source pixel
// keeps the same noise on every redraw.
uint32_t add_dither_noise(uint32_t c, uint8_t depth, const displayio_input_pixel_t *input) {
    uint32_t red_noise = displayio_colorconverter_dither_noise_2(input->tile_x, input->tile_y);
    uint32_t green_noise = displayio_colorconverter_dither_noise_2(input->tile_x + 33, input->tile_y);
    uint32_t blue_noise = displayio_colorconverter_dither_noise_2(input->tile_x, input->tile_y + 33);
    uint32_t r_mask, g_mask, b_mask;
    // The masks cover just the bits rgb565_of drops: three, two and three.
    if (depth == 16) {
        r_mask = 7;
        g_mask = 3;
        b_mask = 7;
    } else {
        // Noise spans the bits lost below 8: up to 127 at depth 1, 15 at depth 4. From depth 8 up,
        // other than 16, the mask is 0 and the colour is unchanged.
        r_mask = g_mask = b_mask = depth < 8 ? 255u >> depth : 0;
    }
    return rgb_of(clamped_add(red_of(c), red_noise & r_mask), clamped_add(green_of(c), green_noise & g_mask),
                  clamped_add(blue_of(c), blue_noise & b_mask));
}

// With grayscale set the result is the luma, and 0 for pixels of the display's colour; without it,
// 1 marks those pixels and 0 the rest. Chroma is tested first because greys report hue 0 and would
// match a red reference.
uint32_t tricolor_of(const _displayio_colorspace_t *cs, uint32_t c, uint32_t luma_value) {
    bool colored = displayio_colorconverter_compute_chroma(c) > 16 &&
                   displayio_colorconverter_hue_is_near(cs->tricolor_hue, displayio_colorconverter_compute_hue(c));
    if (!colored) {
        return cs->grayscale ? luma_value : 0;
    }
    return cs->grayscale ? 0 : 1;
}

uint32_t fourcolor_of(const _displayio_colorspace_t *cs, uint32_t c, uint32_t luma_value) {
    // At depth 2 the luma is 0 to 3, so halving leaves 0 or 1 and keeps 2 and 3 free for the two
    // colours.
    uint32_t out = luma_value >> 1;
    if (displayio_colorconverter_compute_chroma(c) > 16) {
        uint8_t hue = displayio_colorconverter_compute_hue(c);
        if (displayio_colorconverter_hue_is_near(cs->tricolor_hue, hue)) {
            out = 2;
        }
        // Tested second, so this colour wins when the hue is near both.
        if (displayio_colorconverter_hue_is_near(cs->fourcolor_hue, hue)) {
            out = 3;
        }
    }
    return out;
}

} // namespace

uint32_t displayio_colorconverter_dither_noise_2(uint32_t x, uint32_t y) { return dither_noise_1(x + y * 0xFFFF); }

uint8_t displayio_colorconverter_compute_luma(uint32_t c) {
    // The weights add up to 255, so white gives exactly 255 and the result fits a byte.
    return (uint8_t)((red_of(c) * 19u + green_of(c) * 182u + blue_of(c) * 54u) / 255u);
}

uint8_t displayio_colorconverter_compute_chroma(uint32_t c) {
    uint8_t r = red_of(c), g = green_of(c), b = blue_of(c);
    return (uint8_t)(std::max({r, g, b}) - std::min({r, g, b}));
}

uint8_t displayio_colorconverter_compute_hue(uint32_t c) {
    int r = red_of(c), g = green_of(c), b = blue_of(c);
    int max = std::max({r, g, b});
    int chroma = max - std::min({r, g, b});
    // Greys have no hue; returning here also avoids dividing by zero below.
    if (chroma == 0) {
        return 0;
    }
    int hue;
    if (max == r) {
        hue = ((g - b) * 40 / chroma) % 240;
    } else if (max == g) {
        hue = ((b - r) + 2 * chroma) * 40 / chroma;
    } else {
        hue = ((r - g) + 4 * chroma) * 40 / chroma;
    }
    // Only the red branch goes negative, when blue exceeds green: 0xFF0080 gives -20, stored as
    // 220.
    if (hue < 0) {
        hue += 240;
    }
    return (uint8_t)hue;
}

// Hues form a circle of 240, so large differences count as near too: 235 and 3 differ by 232 but
// lie 8 apart across red.
bool displayio_colorconverter_hue_is_near(uint8_t reference_hue, uint8_t hue) {
    int16_t d = (int16_t)(reference_hue - hue);
    return (d >= -10 && d <= 10) || d >= 220 || d <= -220;
}

uint8_t displayio_colorconverter_compute_sixcolor(uint32_t c) {
    // Weakly coloured pixels become 0 or 1, split at luma 128.
    if (displayio_colorconverter_compute_chroma(c) < 64) {
        return displayio_colorconverter_compute_luma(c) >> 7;
    }
    uint8_t hue = displayio_colorconverter_compute_hue(c);
    if (hue < 10) {
        return 3;
    }
    if (hue < 63) {
        return 2;
    }
    if (hue < 127) {
        return 6;
    }
    if (hue < 212) {
        return 5;
    }
    // Red straddles the wrap, so hues from 212 up share the code of those below 10.
    return 3;
}

// Works like the six-colour version with its own codes, plus a separate band for hues 10 to 30.
uint8_t displayio_colorconverter_compute_sevencolor(uint32_t c) {
    if (displayio_colorconverter_compute_chroma(c) < 64) {
        return displayio_colorconverter_compute_luma(c) >> 7;
    }
    uint8_t hue = displayio_colorconverter_compute_hue(c);
    if (hue < 10) {
        return 4;
    }
    if (hue <= 30) {
        return 6;
    }
    if (hue < 63) {
        return 5;
    }
    if (hue < 127) {
        return 2;
    }
    if (hue < 212) {
        return 3;
    }
    return 4;
}

uint32_t displayio_colorconverter_convert_pixel(displayio_colorspace_t colorspace, uint32_t pixel) {
    switch (colorspace) {
        case DISPLAYIO_COLORSPACE_RGB565_SWAPPED: return decode_565(swap_low_bytes(pixel), false);
        case DISPLAYIO_COLORSPACE_RGB565: return decode_565(pixel, false);
        case DISPLAYIO_COLORSPACE_RGB555_SWAPPED: return decode_555(swap_low_bytes(pixel), false);
        case DISPLAYIO_COLORSPACE_RGB555: return decode_555(pixel, false);
        case DISPLAYIO_COLORSPACE_BGR565_SWAPPED: return decode_565(swap_low_bytes(pixel), true);
        case DISPLAYIO_COLORSPACE_BGR565: return decode_565(pixel, true);
        case DISPLAYIO_COLORSPACE_BGR555_SWAPPED: return decode_555(swap_low_bytes(pixel), true);
        case DISPLAYIO_COLORSPACE_BGR555: return decode_555(pixel, true);
        // Copies the low byte into all three channels: 0x80 becomes 0x808080.
        case DISPLAYIO_COLORSPACE_L8: return (pixel & 0xFF) * 0x010101u;
        default: return pixel;
    }
}

// The order of the tests sets priority: depth 16 ignores the grey and colour flags, and tricolor
// or fourcolor comes before plain grayscale. Dithering works on a copy, so input stays unchanged.
void displayio_convert_color(const _displayio_colorspace_t *cs, bool dither, const displayio_input_pixel_t *input,
                             displayio_output_pixel_t *output) {
    uint32_t c = input->pixel;
    if (dither) {
        c = add_dither_noise(c, cs->depth, input);
    }
    if (cs->depth == 16) {
        uint32_t packed = rgb565_of(c);
        output->pixel = cs->reverse_bytes_in_word ? swap_low_bytes(packed) : packed;
        output->opaque = true;
        return;
    }
    if (cs->tricolor || cs->fourcolor) {
        uint32_t luma_value = (uint32_t)displayio_colorconverter_compute_luma(c) >> (cs->depth < 8 ? 8 - cs->depth : 0);
        output->pixel = cs->tricolor ? tricolor_of(cs, c, luma_value) : fourcolor_of(cs, c, luma_value);
        output->opaque = true;
        return;
    }
    if (cs->grayscale && cs->depth <= 8) {
        uint32_t mask = (1u << cs->depth) - 1;
        // The mask matters when grayscale_bit is below 8 - depth: at depth 2 with a shift of 4,
        // luma 200 gives 12, masked to 0. A shift of 6 gives 3.
        output->pixel = ((uint32_t)displayio_colorconverter_compute_luma(c) >> (cs->grayscale_bit & 31)) & mask;
        output->opaque = true;
        return;
    }
    switch (cs->depth) {
        case 24:
        case 32: output->pixel = c; break;
        case 8: output->pixel = rgb332_of(c); break;
        case 4:
            if (cs->sixcolor) {
                output->pixel = displayio_colorconverter_compute_sixcolor(c);
            } else if (cs->sevencolor) {
                output->pixel = displayio_colorconverter_compute_sevencolor(c);
            } else {
                output->pixel = rgbd_of(c);
            }
            break;
        // Depths 1 and 2 without a grey, tricolor or fourcolor flag end here too; output->pixel
        // keeps its earlier value.
        default: output->opaque = false; return;
    }
    output->opaque = true;
}
