// Fuzz target: arbitrary bytes as a BMP file. The layout is either refused or every read it
// leads to (the palette, each pixel's bytes) lies inside the file; the values are decoded as
// the compositor would.
#include <cstdint>
#include <cstdlib>

#include "shared-module/displayio/bmp_format.h"

namespace {

void require(bool inside) {
    if (!inside) {
        std::abort(); // a read past the end of the file
    }
}

uint32_t read_le(const uint8_t *data, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) {
        v |= (uint32_t)data[i] << (8 * i);
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    bmp_layout_t layout;
    uint32_t file_size = (uint32_t)size;
    if (bmp_layout_parse(data, size < BMP_HEAD_BYTES ? size : BMP_HEAD_BYTES, file_size, &layout) != BMP_OK) {
        return 0;
    }
    volatile uint32_t sink = 0;
    if (layout.bits_per_pixel <= 8 && layout.palette_from_file) {
        uint64_t end = (uint64_t)layout.palette_offset + (uint64_t)layout.palette_count * layout.palette_entry_size;
        require(end <= file_size);
        for (uint32_t i = 0; i < layout.palette_count; ++i) {
            sink = sink + bmp_palette_color(&layout, data + layout.palette_offset + i * layout.palette_entry_size);
        }
    }
    // Every pixel of small images; the edges of large ones.
    uint32_t n = bmp_pixel_bytes(&layout);
    bool all = (uint32_t)layout.width * layout.height <= 1u << 16;
    for (uint32_t y = 0; y < layout.height; ++y) {
        bool edge_row = y == 0 || y + 1 == layout.height;
        for (uint32_t x = 0; x < layout.width; ++x) {
            if (!all && !edge_row && x != 0 && x + 1 != layout.width) {
                continue;
            }
            uint32_t offset = bmp_pixel_offset(&layout, (uint16_t)x, (uint16_t)y);
            require((uint64_t)offset + n <= file_size);
            sink = sink + bmp_pixel_value(&layout, read_le(data + offset, n), (uint16_t)x);
        }
    }
    return 0;
}
