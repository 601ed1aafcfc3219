// The BMP layout for what no tool here writes: two bits per pixel, rows top-down.

#include <gtest/gtest.h>

#include <vector>

#include "shared-module/displayio/bmp_format.h"

namespace {

void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = (uint8_t)(v >> (8 * i));
    }
}

// A 40-byte-header file of the given rows (each padded to 4 bytes) at 2 bits per pixel.
std::vector<uint8_t> two_bit_file(int width, int height, const std::vector<std::vector<uint8_t>> &rows) {
    std::vector<uint8_t> b(14 + 40 + 16);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, (uint32_t)b.size());
    put32(b, 14, 40);
    put32(b, 18, (uint32_t)width);
    put32(b, 22, (uint32_t)height);
    b[26] = 1;
    b[28] = 2;
    put32(b, 46, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        put32(b, 54 + 4 * i, 0x010101u * (i * 0x55));
    }
    for (const auto &row : rows) {
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

} // namespace

TEST(BmpLayout, TwoBitPixelsFirstInTheHighBitsAndRowsEitherWay) {
    // Pixels 0 1 2 3 1 in the first file row, 3 2 1 0 0 in the second.
    std::vector<std::vector<uint8_t>> rows = {{0x1B, 0x40, 0, 0}, {0xE4, 0x00, 0, 0}};
    for (int height : {2, -2}) {
        std::vector<uint8_t> file = two_bit_file(5, height, rows);
        bmp_layout_t layout;
        ASSERT_EQ(bmp_layout_parse(file.data(), file.size(), (uint32_t)file.size(), &layout), BMP_OK);
        EXPECT_EQ(layout.stride, 4u);
        EXPECT_EQ(layout.palette_count, 4u);
        EXPECT_EQ(bmp_palette_color(&layout, file.data() + layout.palette_offset + 8), 0xAAAAAAu);
        // Bottom-up files keep their first row at the bottom of the image.
        int first_row_at = height > 0 ? 1 : 0;
        std::vector<uint32_t> got;
        for (uint16_t y : {(uint16_t)first_row_at, (uint16_t)(1 - first_row_at)}) {
            for (uint16_t x = 0; x < 5; ++x) {
                uint32_t offset = bmp_pixel_offset(&layout, x, y);
                got.push_back(bmp_pixel_value(&layout, file[offset], x));
            }
        }
        EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2, 3, 1, 3, 2, 1, 0, 0})) << "height " << height;
    }
}

TEST(BmpLayout, RowsMustLieInsideTheFileButTheLastRowsPaddingMayBeMissing) {
    std::vector<uint8_t> file = two_bit_file(5, 2, {{0x1B, 0x40, 0, 0}, {0xE4, 0x00, 0, 0}});
    bmp_layout_t layout;
    EXPECT_EQ(bmp_layout_parse(file.data(), file.size(), (uint32_t)file.size() - 2, &layout), BMP_OK);
    EXPECT_EQ(bmp_layout_parse(file.data(), file.size(), (uint32_t)file.size() - 3, &layout), BMP_TRUNCATED);
}
