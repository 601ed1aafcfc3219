// Reading a BMP file: the layout once at construction (every pixel read then lies inside the
// file), the palette into a Palette, and one seek and read per pixel.

#include "shared-bindings/displayio/OnDiskBitmap.h"

#include "extmod/vfs_errno.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/stream_methods.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"

namespace {

// Opens a BMP file as a bitmap whose pixels stay in the file. Construction measures the file,
// parses its head into a layout and builds a pixel shader to match the depth. After that,
// get_pixel uses only the stored layout and file object, seeking before each read, so no file
// position has to be kept between calls. Failures during construction raise, while a failed pixel
// read returns 0.
KT_NORETURN void raise_read_error() { kt_raise_OSError(KT_VFS_EIO); }

uint32_t file_size_of(kt_obj_t file) {
    int err = 0;
    // Seeking to offset 0 from the end (whence 2) returns the end position, which is the size. The
    // file is left there, so later reads seek first.
    kt_int_t size = kt_stream_seek(file, 0, 2, &err);
    if (err != 0 || size < 0) {
        raise_read_error();
    }
    return (uint32_t)size;
}

// Reads n bytes at offset; the count read, or raises for a read error.
uint32_t read_at(kt_obj_t file, uint32_t offset, void *buf, uint32_t n) {
    int err = 0;
    kt_stream_seek(file, (kt_int_t)offset, 0, &err);
    if (err == 0) {
        kt_uint_t got = kt_stream_rw(file, buf, n, &err, KT_STREAM_RW_READ);
        if (err == 0) {
            // The count may be smaller than n at the end of the file; callers that need all the
            // bytes must compare.
            return (uint32_t)got;
        }
    }
    raise_read_error();
}

KT_NORETURN void raise_bad_bmp(bmp_status_t status, const uint8_t *head) {
    switch (status) {
        case BMP_BAD_HEADER_SIZE:
            // The header size is little-endian: bytes 40, 0, 0, 0 give 40. The last byte is
            // widened to unsigned first, so its shift cannot run into the sign bit.
            kt_raise_ValueError_varg(KT_ERROR_TEXT("BMP header size %u is not supported (12, 40, 108 or 124)"),
                                     (unsigned)(head[14] | head[15] << 8 | head[16] << 16 | (uint32_t)head[17] << 24));
        case BMP_RLE: kt_raise_ValueError(KT_ERROR_TEXT("run-length compressed BMP files are not supported"));
        case BMP_BAD_COMPRESSION: kt_raise_ValueError(KT_ERROR_TEXT("only uncompressed and bit-field BMP files are supported"));
        case BMP_BAD_DEPTH: kt_raise_ValueError(KT_ERROR_TEXT("BMP bits per pixel must be 1, 2, 4, 8, 16, 24 or 32"));
        case BMP_BAD_SIZE: kt_raise_ValueError(KT_ERROR_TEXT("BMP width and height must be 1-32767"));
        case BMP_BAD_COLOR_COUNT:
            kt_raise_ValueError(KT_ERROR_TEXT("BMP declares more colors than its bits per pixel can index"));
        case BMP_BAD_MASKS: kt_raise_ValueError(KT_ERROR_TEXT("BMP bit masks must be 5-6-5, 5-5-5 or 8-8-8"));
        case BMP_TRUNCATED: kt_raise_ValueError(KT_ERROR_TEXT("BMP file is truncated"));
        default: kt_arg_error_invalid(KT_QSTR_file);
    }
}

kt_obj_t palette_from_file(kt_obj_t file, const bmp_layout_t *layout) {
    displayio_palette_t *palette = kt_obj_malloc(displayio_palette_t, &displayio_palette_type);
    common_hal_displayio_palette_construct(palette, layout->palette_count, false);
    if (!layout->palette_from_file) {
        // One colour declared: the table is not read; index 0 is black and the others white.
        for (uint32_t i = 1; i < layout->palette_count; ++i) {
            common_hal_displayio_palette_set_color(palette, i, 0xFFFFFF);
        }
        return KT_OBJ_FROM_PTR(palette);
    }
    // For example, 256 entries of 4 bytes need 1024 bytes, read in one go and not entry by entry.
    uint32_t bytes = layout->palette_count * layout->palette_entry_size;
    uint8_t *entries = (uint8_t *)m_malloc(bytes);
    if (read_at(file, layout->palette_offset, entries, bytes) != bytes) {
        kt_raise_ValueError(KT_ERROR_TEXT("BMP palette is truncated"));
    }
    for (uint32_t i = 0; i < layout->palette_count; ++i) {
        common_hal_displayio_palette_set_color(palette, i, bmp_palette_color(layout, entries + i * layout->palette_entry_size));
    }
    m_free(entries);
    return KT_OBJ_FROM_PTR(palette);
}

kt_obj_t new_converter() {
    displayio_colorconverter_t *converter = kt_obj_malloc(displayio_colorconverter_t, &displayio_colorconverter_type);
    // Pixels from files deeper than 8 bits are handed to this converter as RGB888, without
    // dithering.
    common_hal_displayio_colorconverter_construct(converter, false, DISPLAYIO_COLORSPACE_RGB888);
    return KT_OBJ_FROM_PTR(converter);
}

} // namespace

void common_hal_displayio_ondiskbitmap_construct(displayio_ondiskbitmap_t *self, kt_obj_t file) {
    self->file = file;
    uint32_t file_size = file_size_of(file);
    uint8_t head[BMP_HEAD_BYTES] = {};
    // A file shorter than the head asks only for what it has. The rest of the buffer stays zero,
    // and head_len tells the parser how much is real.
    uint32_t head_len = read_at(file, 0, head, file_size < BMP_HEAD_BYTES ? file_size : BMP_HEAD_BYTES);
    bmp_status_t status = bmp_layout_parse(head, head_len, file_size, &self->layout);
    if (status != BMP_OK) {
        raise_bad_bmp(status, head);
    }
    self->width = self->layout.width;
    self->height = self->layout.height;
    // Depths up to 8 bits hold palette indexes and get a Palette; deeper ones hold colours and get
    // a converter. The layout must have been parsed by now, as both the choice and the palette
    // read depend on it.
    self->pixel_shader = self->layout.bits_per_pixel <= 8 ? palette_from_file(file, &self->layout) : new_converter();
}

uint32_t common_hal_displayio_ondiskbitmap_get_pixel(displayio_ondiskbitmap_t *self, int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return 0;
    }
    uint32_t offset = bmp_pixel_offset(&self->layout, (uint16_t)x, (uint16_t)y);
    uint32_t n = bmp_pixel_bytes(&self->layout);
    // Bytes beyond n must be zero, because all four are combined below whatever the depth.
    uint8_t bytes[4] = {0, 0, 0, 0};
    int err = 0;
    kt_stream_seek(self->file, (kt_int_t)offset, 0, &err);
    // A seek error skips the read, and a short read counts as a failure, so a partly read pixel is
    // never decoded.
    if (err != 0 || kt_stream_rw(self->file, bytes, n, &err, KT_STREAM_RW_READ) != n || err != 0) {
        return 0;
    }
    // Three bytes 0x11, 0x22, 0x33 become 0x00332211.
    uint32_t raw = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
    // The column is needed again because at depths below 8 bits several pixels share a byte.
    return bmp_pixel_value(&self->layout, raw, (uint16_t)x);
}

uint16_t common_hal_displayio_ondiskbitmap_get_width(const displayio_ondiskbitmap_t *self) { return self->width; }

uint16_t common_hal_displayio_ondiskbitmap_get_height(const displayio_ondiskbitmap_t *self) { return self->height; }

kt_obj_t common_hal_displayio_ondiskbitmap_get_pixel_shader(const displayio_ondiskbitmap_t *self) {
    return self->pixel_shader;
}
