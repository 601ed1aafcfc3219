// Decoding output pixels into RGB888.

#include "ports/zephyr/sim/display/rgb_frame.h"

#include "shared-module/displayio/pixel_store.h"

namespace {

// Decodes packed output pixels into RGB888 and writes them into a frame's byte array. The store
// loop walks an area by rows and columns, takes each raw value out of the buffer, decodes it by
// the colour space and writes three bytes. Fields narrower than eight bits are scaled with
// rounding so that all ones gives 255; a 5-bit 16 gives (16 * 255 + 15) / 31 = 132. No state is
// kept between calls.
uint32_t widen(uint32_t value, unsigned bits) {
    uint32_t max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

uint32_t rgb_of(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// The value of pixel `offset` of the buffer, undoing the compositor's packing.
uint32_t pixel_at(const _displayio_colorspace_t *cs, const uint32_t *buffer, int width, int offset) {
    const uint8_t *bytes = (const uint8_t *)buffer;
    switch (cs->depth) {
        case 32: return buffer[offset];
        case 24: return bytes[3 * offset] | bytes[3 * offset + 1] << 8 | (uint32_t)bytes[3 * offset + 2] << 16;
        case 16: return ((const uint16_t *)buffer)[offset];
        case 8: return bytes[offset];
        default: {
            int byte, shift;
            pixel_store_packed_position(cs, width, offset, &byte, &shift);
            return (bytes[byte] >> shift) & ((1u << cs->depth) - 1);
        }
    }
}

} // namespace

uint32_t sim_rgb_of_output(const _displayio_colorspace_t *cs, uint32_t pixel) {
    switch (cs->depth) {
        case 32:
        case 24: return pixel & 0xFFFFFF;
        case 16: {
            // The 565 fields line up only once the bytes are swapped back: 0x00F8 becomes 0xF800,
            // full red.
            if (cs->reverse_bytes_in_word) {
                pixel = ((pixel & 0xFF) << 8) | ((pixel >> 8) & 0xFF);
            }
            return rgb_of(widen((pixel >> 11) & 0x1F, 5), widen((pixel >> 5) & 0x3F, 6), widen(pixel & 0x1F, 5));
        }
        default: break;
    }
    // Tested before the colour layouts, so that an 8-bit grey is not split up as 332. At depth 4,
    // level 8 widens to 136 and gives 0x888888.
    if (cs->grayscale) {
        uint32_t level = widen(pixel & ((1u << cs->depth) - 1), cs->depth);
        return level * 0x010101u;
    }
    if (cs->depth == 8) {
        return rgb_of(widen(pixel >> 5, 3), widen((pixel >> 2) & 7, 3), widen(pixel & 3, 2));
    }
    if (cs->depth == 4) {
        return rgb_of(pixel & 8 ? 255 : 0, pixel & 4 ? 255 : 0, pixel & 2 ? 255 : 0);
    }
    return pixel ? 0xFFFFFF : 0;
}

void sim_rgb_frame_store(sim_rgb_frame_t *frame, const displayio_area_t *area, const _displayio_colorspace_t *colorspace,
                         const uint32_t *buffer) {
    int width = displayio_area_width(area);
    for (int y = area->y1; y < area->y2; ++y) {
        if (y < 0 || y >= frame->height) {
            continue;
        }
        for (int x = area->x1; x < area->x2; ++x) {
            if (x < 0 || x >= frame->width) {
                continue;
            }
            // The buffer index counts from the area's own corner, so pixels dropped outside the
            // frame still take up their place in the buffer.
            uint32_t c = sim_rgb_of_output(colorspace, pixel_at(colorspace, buffer, width, (y - area->y1) * width + (x - area->x1)));
            uint8_t *p = frame->rgb + ((size_t)y * frame->width + x) * 3;
            p[0] = (uint8_t)(c >> 16);
            p[1] = (uint8_t)(c >> 8);
            p[2] = (uint8_t)c;
        }
    }
}
