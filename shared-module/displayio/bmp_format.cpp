// BMP headers (12, 40, 108 and 124 bytes), uncompressed or with bit fields, rows bottom-up
// or top-down.

#include "shared-module/displayio/bmp_format.h"

namespace {

// Checks a BMP header held in memory and turns it into a layout, from which pixels are then
// located and decoded without reading the header again. bmp_layout_parse must succeed first. A
// caller then gets a pixel's place from bmp_pixel_offset and its size from bmp_pixel_bytes, and
// passes the bytes read, as one number, to bmp_pixel_value. That gives a colour for 16 bits and
// more, and a palette index for 8 bits and fewer.
uint32_t u16_at(const uint8_t *p, size_t at) { return (uint32_t)p[at] | (uint32_t)p[at + 1] << 8; }
uint32_t u32_at(const uint8_t *p, size_t at) { return u16_at(p, at) | u16_at(p, at + 2) << 16; }

bool valid_depth(uint32_t bpp) {
    return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Masks matter for 16-bit files and 32-bit bit-field files only; other depths return with the
// masks left at zero.
bmp_status_t read_masks(const uint8_t *head, size_t head_len, bmp_layout_t *l) {
    bool from_file = l->header_size >= 56 || l->bitfield_compressed;
    if (l->bits_per_pixel == 16) {
        if (!from_file) {
            l->r_bitmask = 0x7C00;
            l->g_bitmask = 0x3E0;
            l->b_bitmask = 0x1F;
            return BMP_OK;
        }
    } else if (!(l->bits_per_pixel == 32 && l->bitfield_compressed)) {
        return BMP_OK;
    }
    // The three masks take 12 bytes from offset 54, right after a 40-byte header or inside a
    // longer one.
    if (head_len < 66) {
        return BMP_NOT_BMP;
    }
    l->r_bitmask = u32_at(head, 54);
    l->g_bitmask = u32_at(head, 58);
    l->b_bitmask = u32_at(head, 62);
    if (!l->bitfield_compressed && (l->r_bitmask | l->g_bitmask | l->b_bitmask) == 0) {
        // Uncompressed files need not fill in the masks: 16 bits are then 5-5-5.
        l->r_bitmask = 0x7C00;
        l->g_bitmask = 0x3E0;
        l->b_bitmask = 0x1F;
        return BMP_OK;
    }
    // The pixel reader knows these layouts only; any other would give wrong colours.
    bool ok;
    if (l->bits_per_pixel == 16) {
        ok = l->b_bitmask == 0x1F && ((l->r_bitmask == 0xF800 && l->g_bitmask == 0x7E0) ||
                                      (l->r_bitmask == 0x7C00 && l->g_bitmask == 0x3E0));
    } else {
        ok = l->r_bitmask == 0xFF0000 && l->g_bitmask == 0xFF00 && l->b_bitmask == 0xFF;
    }
    return ok ? BMP_OK : BMP_BAD_MASKS;
}

bmp_status_t read_palette_layout(const uint8_t *head, uint32_t file_size, bmp_layout_t *l) {
    uint32_t max_colors = 1u << l->bits_per_pixel;
    // Pixel data at offset 74 leaves (74 - 26) / 3 = 16 entries, where 26 is the file header's 14
    // bytes plus these 12.
    if (l->header_size == 12) {
        // The core header gives no count: the entries fill the gap before the pixels.
        uint32_t room = l->data_offset > 26 ? (l->data_offset - 26) / 3 : 0;
        l->palette_count = room < max_colors ? room : max_colors;
        l->palette_entry_size = 3;
    } else {
        uint32_t declared = u32_at(head, 46);
        if (declared > max_colors) {
            return BMP_BAD_COLOR_COUNT;
        }
        // A declared count of 0 stands for the full set, 16 colours at 4 bits.
        l->palette_count = declared != 0 ? declared : max_colors;
        l->palette_entry_size = 4;
    }
    l->palette_offset = l->header_size + 14;
    // A palette of a single entry is not taken from the file, so the bounds check below is skipped
    // for it.
    l->palette_from_file = l->palette_count != 1;
    if (!l->palette_from_file) {
        l->palette_count = max_colors; // every index a file can hold needs a colour
        return BMP_OK;
    }
    uint64_t end = (uint64_t)l->palette_offset + (uint64_t)l->palette_count * l->palette_entry_size;
    return l->palette_count == 0 || end > file_size ? BMP_TRUNCATED : BMP_OK;
}

} // namespace

// Fills l step by step, so its fields may be used only after BMP_OK. Header fields are read only
// once head_len is known to cover them, and file_size bounds the palette and pixel data.
bmp_status_t bmp_layout_parse(const uint8_t *head, size_t head_len, uint32_t file_size, bmp_layout_t *l) {
    *l = {};
    if (head_len < 26 || head[0] != 'B' || head[1] != 'M') {
        return BMP_NOT_BMP;
    }
    l->header_size = u32_at(head, 14);
    if (l->header_size != 12 && l->header_size != 40 && l->header_size != 108 && l->header_size != 124) {
        return BMP_BAD_HEADER_SIZE;
    }
    if (head_len < 14 + l->header_size) {
        return BMP_NOT_BMP;
    }
    l->data_offset = u32_at(head, 10);
    int32_t width, height;
    uint32_t compression = 0;
    if (l->header_size == 12) {
        width = (int32_t)u16_at(head, 18);
        height = (int32_t)u16_at(head, 20);
        l->bits_per_pixel = (uint8_t)u16_at(head, 24);
        if (!valid_depth(u16_at(head, 24))) {
            return BMP_BAD_DEPTH;
        }
    } else {
        width = (int32_t)u32_at(head, 18);
        height = (int32_t)u32_at(head, 22);
        compression = u32_at(head, 30);
        // Tested on the full 16-bit value: 264 would otherwise shrink to a valid-looking 8 in the
        // byte field.
        if (!valid_depth(u16_at(head, 28))) {
            return BMP_BAD_DEPTH;
        }
        l->bits_per_pixel = (uint8_t)u16_at(head, 28);
    }
    if (compression == 1 || compression == 2) {
        return BMP_RLE;
    }
    if (compression != 0 && compression != 3) {
        return BMP_BAD_COMPRESSION;
    }
    l->bitfield_compressed = compression == 3;
    if (l->bitfield_compressed && l->bits_per_pixel != 16 && l->bits_per_pixel != 32) {
        return BMP_BAD_COMPRESSION;
    }
    l->top_down = height < 0;
    // Widened before negation, since the lowest int32_t has no positive counterpart in 32 bits.
    int64_t rows = l->top_down ? -(int64_t)height : height;
    if (width <= 0 || width > 32767 || rows == 0 || rows > 32767) {
        return BMP_BAD_SIZE;
    }
    l->width = (uint16_t)width;
    l->height = (uint16_t)rows;
    bmp_status_t status = read_masks(head, head_len, l);
    if (status != BMP_OK) {
        return status;
    }
    if (l->bits_per_pixel <= 8 && (status = read_palette_layout(head, file_size, l)) != BMP_OK) {
        return status;
    }
    uint64_t row_bits = (uint64_t)l->width * l->bits_per_pixel;
    // Rows are padded to 4 bytes: 10 pixels at 1 bit take 4 bytes, and 3 pixels at 24 bits take 9,
    // padded to 12.
    l->stride = l->bits_per_pixel <= 8 ? (uint32_t)((row_bits + 31) / 32 * 4) : (uint32_t)((row_bits / 8 + 3) / 4 * 4);
    // The last row's padding may be missing; its pixels may not.
    uint64_t end = (uint64_t)l->data_offset + (uint64_t)l->stride * (l->height - 1) + (row_bits + 7) / 8;
    return end > file_size ? BMP_TRUNCATED : BMP_OK;
}

// x and y must lie within the image; the parse has then ensured that the offset fits in 32 bits.
// In a bottom-up file of 10 rows, y 0 is stored as row 9.
uint32_t bmp_pixel_offset(const bmp_layout_t *l, uint16_t x, uint16_t y) {
    uint32_t row = l->top_down ? y : (uint32_t)(l->height - y - 1);
    uint32_t offset = l->data_offset + l->stride * row;
    if (l->bits_per_pixel <= 8) {
        // Several pixels share a byte: at 4 bits, x 5 is in byte 2 of its row.
        return offset + x / (8u / l->bits_per_pixel);
    }
    return offset + (uint32_t)x * (l->bits_per_pixel / 8u);
}

uint32_t bmp_pixel_bytes(const bmp_layout_t *l) { return l->bits_per_pixel <= 8 ? 1 : l->bits_per_pixel / 8u; }

uint32_t bmp_pixel_value(const bmp_layout_t *l, uint32_t raw, uint16_t x) {
    uint32_t bpp = l->bits_per_pixel;
    switch (bpp) {
        case 16: {
            uint32_t red, green;
            if (l->g_bitmask == 0x7E0) {
                red = (raw & l->r_bitmask) >> 11;
                green = (raw >> 5) & 0x3F;
            } else {
                red = (raw & l->r_bitmask) >> 10;
                green = (raw & l->g_bitmask) >> 4; // five bits into the upper five of six
            }
            uint32_t blue = raw & (l->b_bitmask & 0xFF);
            // Each channel lands in the top bits of its byte and the low bits stay zero, so 5-6-5
            // white, 0xFFFF, becomes 0xF8FCF8.
            return (green & 0xFF) << 10 | (red & 0xFF) << 19 | blue << 3;
        }
        case 24: return raw;
        case 32: return l->bitfield_compressed ? raw & 0xFFFFFF : raw;
        default: {
            uint32_t per_byte = 8 / bpp;
            // The leftmost pixel sits in the highest bits: at 4 bits, an even x shifts by 4 and an
            // odd x by 0.
            return (raw >> (8 - bpp * ((x % per_byte) + 1))) & ((1u << bpp) - 1);
        }
    }
}

// Entries are stored blue first, so the bytes 0x30, 0x20, 0x10 give 0x102030. A 4-byte entry keeps
// its last byte in the top bits.
uint32_t bmp_palette_color(const bmp_layout_t *l, const uint8_t *entry) {
    if (l->palette_entry_size == 3) {
        return (uint32_t)entry[0] | (uint32_t)entry[1] << 8 | (uint32_t)entry[2] << 16;
    }
    return u32_at(entry, 0);
}
