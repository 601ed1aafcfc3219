// Bitmap storage: word-aligned rows, values below 8 bits packed with the first pixel in the
// most significant bits, and the dirty rectangle the display refresh collects.

#include "shared-bindings/displayio/Bitmap.h"

#include "py/misc.h"
#include "py/objexcept.h"
#include "shared-bindings/util/util.h"

// Stores pixels in rows of 32-bit words and tracks one rectangle that covers the changes since the
// last refresh. set_layout derives the row size, shifts and masks at construction, and reads and
// writes depend on them from then on. Drawing marks an area and writes the pixels; a refresh then
// collects the rectangle with displayio_bitmap_get_refresh_areas and empties it with
// displayio_bitmap_finish_refresh. Null data marks a bitmap without storage, for which
// single-pixel reads give 0 and single-pixel writes do nothing.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values of 8 bits and more are stored little-endian");

namespace {

// The shift turns a pixel column into a byte index: at 2 bits there are four values per byte, so
// column 5 is in byte 5 >> 2 = 1.
uint8_t x_shift_for(uint32_t bits_per_value) {
    switch (bits_per_value) {
        case 1: return 3;
        case 2: return 2;
        case 4: return 1;
        default: return 0;
    }
}

// The full value mask: the 16-bit bitmask field cannot hold a 32-bit one.
uint32_t value_mask(const displayio_bitmap_t *self) {
    // Shifting a 32-bit 1 by 32 is undefined, so the full-width mask needs its own case.
    return self->bits_per_value >= 32 ? 0xFFFFFFFFu : (1u << self->bits_per_value) - 1;
}

void set_layout(displayio_bitmap_t *self, uint32_t width, uint32_t height, uint32_t bits_per_value) {
    // An unsupported depth raises before any field is written.
    switch (bits_per_value) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 32: break;
        default: kt_raise_NotImplementedError(KT_ERROR_TEXT("invalid bits per value"));
    }
    self->width = (uint16_t)width;
    self->height = (uint16_t)height;
    // Rounds up to whole words: 10 pixels of 4 bits need 40 bits, and (40 + 31) >> 5 gives 2
    // words.
    self->stride = (uint16_t)((width * bits_per_value + 31) >> 5);
    self->bits_per_value = (uint8_t)bits_per_value;
    self->x_shift = x_shift_for(bits_per_value);
    self->x_mask = ((size_t)1 << self->x_shift) - 1;
    self->bitmask = (uint16_t)((1u << (bits_per_value < 16 ? bits_per_value : 16)) - 1);
    // A new bitmap starts wholly dirty, so its first refresh covers all of it.
    self->dirty_area = {0, 0, (int16_t)width, (int16_t)height, nullptr};
}

} // namespace

void common_hal_displayio_bitmap_construct(displayio_bitmap_t *self, uint32_t width, uint32_t height,
                                           uint32_t bits_per_value) {
    set_layout(self, width, height, bits_per_value);
    size_t bytes = (size_t)self->stride * height * sizeof(uint32_t);
    // No pixels, no storage: such a bitmap behaves as a deinitialised one.
    self->data = bytes == 0 ? nullptr : (uint32_t *)m_malloc_without_collect(bytes);
    // Tells deinit that the storage belongs to this bitmap and must be freed by it.
    self->data_alloc = true;
    self->read_only = false;
}

// The caller keeps ownership of data, which deinit only forgets. The buffer must hold stride x
// height words in the row layout that set_layout computes, and stay valid as long as the bitmap
// uses it.
void common_hal_displayio_bitmap_construct_from_buffer(displayio_bitmap_t *self, uint32_t width, uint32_t height,
                                                       uint32_t bits_per_value, uint32_t *data, bool read_only) {
    set_layout(self, width, height, bits_per_value);
    self->data = data;
    self->data_alloc = false;
    self->read_only = read_only;
}

void common_hal_displayio_bitmap_deinit(displayio_bitmap_t *self) {
    if (self->data_alloc && self->data != nullptr) {
        m_free(self->data);
    }
    // Clearing the pointer marks the bitmap as deinitialised and makes a second deinit harmless,
    // since the free above is then skipped.
    self->data = nullptr;
}

bool common_hal_displayio_bitmap_deinited(const displayio_bitmap_t *self) { return self->data == nullptr; }

uint16_t common_hal_displayio_bitmap_get_width(const displayio_bitmap_t *self) { return self->width; }

uint16_t common_hal_displayio_bitmap_get_height(const displayio_bitmap_t *self) { return self->height; }

uint32_t common_hal_displayio_bitmap_get_bits_per_value(const displayio_bitmap_t *self) {
    return self->bits_per_value;
}

uint32_t common_hal_displayio_bitmap_get_pixel(const displayio_bitmap_t *self, int16_t x, int16_t y) {
    // displayio_bitmap_read_inside checks nothing itself, so both the bounds and the storage must
    // be tested here.
    if (x < 0 || y < 0 || x >= self->width || y >= self->height || self->data == nullptr) {
        return 0;
    }
    return displayio_bitmap_read_inside(self, (uint32_t)x, (uint32_t)y);
}

void displayio_bitmap_write_pixel(displayio_bitmap_t *self, int16_t x, int16_t y, uint32_t value) {
    if (x < 0 || y < 0 || x >= self->width || y >= self->height || self->data == nullptr) {
        return;
    }
    uint32_t *row = self->data + (size_t)y * self->stride;
    switch (self->bits_per_value) {
        case 8: ((uint8_t *)row)[x] = (uint8_t)value; return;
        case 16: ((uint16_t *)row)[x] = (uint16_t)value; return;
        case 32: row[x] = value; return;
        default: {
            uint8_t *byte = (uint8_t *)row + (x >> self->x_shift);
            // The first pixel sits in the top bits, so the shift shrinks as x grows. At 2 bits and
            // x = 5, the position within the byte is 1, the shift is (3 - 1) * 2 = 4 and the mask
            // is 0x30; the other three pixels of the byte are kept.
            uint32_t shift = (uint32_t)(self->x_mask - ((size_t)x & self->x_mask)) * self->bits_per_value;
            uint32_t mask = (uint32_t)self->bitmask << shift;
            *byte = (uint8_t)((*byte & ~mask) | ((value << shift) & mask));
        }
    }
}

void displayio_bitmap_set_dirty_area(displayio_bitmap_t *self, const displayio_area_t *area) {
    if (self->read_only) {
        raise_read_only_error();
    }
    displayio_area_t added;
    displayio_area_copy(area, &added);
    // Puts the edges in ascending order on the copy, so the caller's rectangle is neither required
    // to be ordered nor changed.
    displayio_area_canon(&added);
    displayio_area_t merged;
    displayio_area_union(&self->dirty_area, &added, &merged);
    const displayio_area_t whole = {0, 0, (int16_t)self->width, (int16_t)self->height, nullptr};
    if (!displayio_area_compute_overlap(&merged, &whole, &self->dirty_area)) {
        // Wholly outside: nothing to redraw, and no inverted edges left behind.
        self->dirty_area.x1 = self->dirty_area.x2 = 0;
        self->dirty_area.y1 = self->dirty_area.y2 = 0;
    }
}

const displayio_area_t *displayio_bitmap_get_refresh_areas(displayio_bitmap_t *self, const displayio_area_t *tail) {
    // The result is a linked list with this bitmap's area in front of tail, or tail alone when
    // there is nothing to redraw. The returned node is the dirty_area field itself, so later
    // drawing changes it.
    if (displayio_area_empty(&self->dirty_area) || self->read_only) {
        return tail;
    }
    self->dirty_area.next = tail;
    return &self->dirty_area;
}

void displayio_bitmap_finish_refresh(displayio_bitmap_t *self) {
    if (self->read_only) {
        return;
    }
    // Equal x edges already make the rectangle empty, so the y edges can stay as they are.
    self->dirty_area.x1 = 0;
    self->dirty_area.x2 = 0;
}

void common_hal_displayio_bitmap_set_pixel(displayio_bitmap_t *self, int16_t x, int16_t y, uint32_t value) {
    const displayio_area_t pixel = {x, y, (int16_t)(x + 1), (int16_t)(y + 1), nullptr};
    // Marking comes first because it raises for a read-only bitmap, before any pixel is touched.
    displayio_bitmap_set_dirty_area(self, &pixel);
    displayio_bitmap_write_pixel(self, x, y, value);
}

void common_hal_displayio_bitmap_fill(displayio_bitmap_t *self, uint32_t value) {
    if (self->read_only) {
        raise_read_only_error();
    }
    const displayio_area_t whole = {0, 0, (int16_t)self->width, (int16_t)self->height, nullptr};
    displayio_bitmap_set_dirty_area(self, &whole);
    // Without the mask, excess high bits would spill into neighbouring pixels when the word is
    // built.
    uint32_t masked = value & value_mask(self);
    uint32_t word = 0;
    // Repeats the value across a whole word: 0xA at 4 bits gives 0xAAAAAAAA, and at 32 bits the
    // loop runs once with shift 0. Rows can then be filled word by word, padding included.
    for (int shift = 32 - self->bits_per_value; shift >= 0; shift -= self->bits_per_value) {
        word |= masked << shift;
    }
    size_t words = (size_t)self->stride * self->height;
    for (size_t i = 0; i < words; ++i) {
        self->data[i] = word;
    }
}

kt_int_t common_hal_displayio_bitmap_get_buffer(displayio_bitmap_t *self, kt_buffer_info_t *bufinfo, kt_uint_t flags) {
    if ((flags & KT_BUFFER_WRITE) && self->read_only) {
        raise_read_only_error();
    }
    bufinfo->buf = self->data;
    // The length counts the padding at the end of each row, so a reader must step by stride rather
    // than by width. Depths below 8 bits are exposed as packed bytes.
    bufinfo->len = (size_t)self->stride * self->height * sizeof(uint32_t);
    bufinfo->typecode = self->bits_per_value == 16 ? 'H' : self->bits_per_value == 32 ? 'I' : 'B';
    return 0;
}
