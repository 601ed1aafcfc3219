// Storing a colour into a pixel buffer by output depth: whole elements of 16, 24 (three
// bytes, least significant first), 32 and 8 bits, and below 8 bits OR-ed into bytes (the
// caller has cleared the buffer) along rows or down columns, in either bit order.
#pragma once

#include <cstdint>

#include "shared-module/displayio/colorspace.h"

// Where a pixel below 8 bits lives: its byte in the buffer and its shift within that byte.
// `offset` counts pixels row by row over rows of `width` pixels.
inline void pixel_store_packed_position(const _displayio_colorspace_t *cs, int width, int offset, int *byte, int *shift) {
    int depth = cs->depth;
    int per_byte = 8 / depth;
    if (!cs->pixels_in_byte_share_row) {
        // Column packing: the pixels of one byte lie in one column, per_byte rows apart.
        int row = offset / width;
        int column = offset % width;
        offset = ((row / per_byte) * width + column) * per_byte + row % per_byte;
    }
    *byte = offset / per_byte;
    *shift = (offset % per_byte) * depth;
    if (cs->reverse_pixels_in_byte) {
        *shift = (per_byte - 1) * depth - *shift;
    }
}

struct pixel_store_16_t {
    uint16_t *buffer;
    void operator()(int offset, uint32_t color) const { buffer[offset] = (uint16_t)color; }
};

struct pixel_store_t {
    const _displayio_colorspace_t *colorspace;
    uint32_t *buffer;
    int width; // pixels per buffer row

    void operator()(int offset, uint32_t color) const {
        uint8_t depth = colorspace->depth;
        switch (depth) {
            case 16: ((uint16_t *)buffer)[offset] = (uint16_t)color; return;
            case 32: buffer[offset] = color; return;
            case 24: {
                uint8_t *p = (uint8_t *)buffer + 3 * offset;
                p[0] = (uint8_t)color;
                p[1] = (uint8_t)(color >> 8);
                p[2] = (uint8_t)(color >> 16);
                return;
            }
            case 8: ((uint8_t *)buffer)[offset] = (uint8_t)color; return;
            case 1:
            case 2:
            case 4: store_packed(offset, color, depth); return;
            default: return;
        }
    }

    void store_packed(int offset, uint32_t color, uint8_t depth) const {
        int byte, shift;
        pixel_store_packed_position(colorspace, width, offset, &byte, &shift);
        ((uint8_t *)buffer)[byte] |= (uint8_t)((color & ((1u << depth) - 1)) << shift);
    }
};
