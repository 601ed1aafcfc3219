// The layout of a BMP file, checked once against the file's size so that every later pixel
// read lies inside the file. No allocation and no exceptions: OnDiskBitmap turns the status
// into an error, and the fuzz target drives it directly.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the file's start the layout is read from: the 14-byte file header, the largest
// information header (124 bytes) and the three masks that follow a 40-byte header.
#define BMP_HEAD_BYTES (14 + 124 + 12)

typedef enum : uint8_t {
    BMP_OK = 0,
    BMP_NOT_BMP,          // too short for the headers, or no "BM" signature
    BMP_BAD_HEADER_SIZE,  // information header of an unknown size
    BMP_RLE,              // run-length compression
    BMP_BAD_COMPRESSION,  // any other compression, or bit fields with a depth that has none
    BMP_BAD_DEPTH,        // bits per pixel outside 1, 2, 4, 8, 16, 24, 32
    BMP_BAD_SIZE,         // width or height of 0 or beyond 32767
    BMP_BAD_COLOR_COUNT,  // more colours than the depth can index
    BMP_BAD_MASKS,        // bit masks other than 5-6-5 or 5-5-5 (16 bits) or 8-8-8 (32 bits)
    BMP_TRUNCATED,        // the palette or the pixel rows run past the end of the file
} bmp_status_t;

struct bmp_layout_t {
    uint32_t header_size;
    uint32_t data_offset;
    uint32_t stride; // bytes per file row
    uint16_t width;
    uint16_t height;
    uint32_t r_bitmask;
    uint32_t g_bitmask;
    uint32_t b_bitmask;
    uint32_t palette_offset;
    uint32_t palette_count;     // colours of the palette (depths of 8 bits or fewer)
    uint8_t palette_entry_size; // 4, or 3 with the 12-byte header
    bool palette_from_file;     // false: one colour declared; black 0, the rest white
    uint8_t bits_per_pixel;
    bool bitfield_compressed;
    bool top_down;              // rows stored from the top (a negative height)
};

// head holds the first head_len bytes of a file of file_size bytes.
bmp_status_t bmp_layout_parse(const uint8_t *head, size_t head_len, uint32_t file_size, bmp_layout_t *layout);
// File offset of the bytes holding pixel (x, y), and how many to read there.
uint32_t bmp_pixel_offset(const bmp_layout_t *layout, uint16_t x, uint16_t y);
uint32_t bmp_pixel_bytes(const bmp_layout_t *layout);
// The value of pixel x from the bytes read (little-endian): a palette index for depths of 8
// bits or fewer, else 0xRRGGBB.
uint32_t bmp_pixel_value(const bmp_layout_t *layout, uint32_t raw, uint16_t x);
// A palette entry's colour from its bytes (blue, green, red[, fourth byte kept above red]).
uint32_t bmp_palette_color(const bmp_layout_t *layout, const uint8_t *entry);
